#!/usr/bin/env bash
# Runs the optimised simulator on a copy of a model folder and prints the wall
# time, the CPU time of all threads (user + sys), the simulated events per
# second and the peak memory.
#
#   bash bench/run_model.sh [model folder] [simulated days] [stats off|all]
#
# Defaults: ../shared/models/smt2020-hvlm, 90 days, statistics as the model
# sets them. The copy lives in out/bench/<model>; its END_TIME becomes
# START_TIME + days; "off" switches every statistics output off, "all" every
# statistics output (switches 0 to 20) on. The event
# count is the one the run prints at its end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/model_copy.sh"
source_model="${1:-$root/../shared/models/smt2020-hvlm}"
days="${2:-90}"
stats="${3:-}"
source_model="$(cd "$source_model" && pwd)"
name="$(basename "$source_model")"
work="$root/out/bench/$name"

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target zelmoria >/dev/null

stats_flag=()
[ "$stats" = off ] && stats_flag=(--stats-off)
[ "$stats" = all ] && stats_flag=(--stats-all)
model_copy "$source_model" "$work" "$days" "${stats_flag[@]}" 2>&1
cd "$work"

log="$work/run.log"
/usr/bin/time -f "%e %M %U %S" -o "$work/time.txt" "$root/build/release/zelmoria" "$work" >"$log" 2>&1 || {
  echo "run failed; see $log"; tail -5 "$log"; exit 1; }
read -r wall peak_kb user_s sys_s <"$work/time.txt"
cpu=$(awk -v u="$user_s" -v s="$sys_s" 'BEGIN { printf "%.2f", u + s }')
events=$(sed -n 's/^number of events = \([0-9]*\).*/\1/p' "$log" | tail -1)
events=${events:-0}
rate=$(awk -v e="$events" -v w="$wall" 'BEGIN { printf "%.0f", (w > 0 ? e / w : 0) }')
echo "model:            $name, $days simulated days, statistics ${stats:-as set}"
echo "wall time:        $wall s"
echo "CPU time:         $cpu s (user + sys, all threads)"
echo "simulated events: $events ($rate per second)"
echo "peak memory:      $((peak_kb / 1024)) MB"
