#!/usr/bin/env bash
# Runs the optimised simulator on a copy of a model folder and prints the wall
# time, the simulated events per second and the peak memory.
#
#   bash bench/run_model.sh [model folder] [simulated days] [stats on|off]
#
# Defaults: ../shared/models/smt2020-hvlm, 90 days, statistics as the model
# sets them. The copy lives in out/bench/<model>; its END_TIME becomes
# START_TIME + days; "off" switches every statistics output off. The event
# count is the one the run prints at its end.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
source_model="${1:-$root/../shared/models/smt2020-hvlm}"
days="${2:-90}"
stats="${3:-}"
source_model="$(cd "$source_model" && pwd)"
name="$(basename "$source_model")"
work="$root/out/bench/$name"

cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target zelmoria >/dev/null

rm -rf "$work"
mkdir -p "$(dirname "$work")"
cp -r "$source_model" "$work"
chmod -R u+w "$work"
cd "$work"

# END_TIME = START_TIME + days (both "%d/%m/%Y %H:%M:%S", UTC).
python3 - "$days" "$stats" <<'PY'
import csv, datetime, sys
days, stats = int(sys.argv[1]), sys.argv[2]
cfg = {}
with open("VORTELIX.cfg", newline="") as f:
    for row in csv.reader(f):
        if len(row) >= 2:
            cfg[row[0].strip()] = row[1].strip()
# Only the changed lines are rewritten; the others stay byte for byte.
def rewrite(path, change):
    with open(path, newline="") as f:
        lines = f.read().split("\n")
    with open(path, "w", newline="") as f:
        f.write("\n".join(change(line) for line in lines))
fmt = "%d/%m/%Y %H:%M:%S"
start = None
with open(cfg["model_config"], newline="") as f:
    for r in csv.reader(f):
        if r and r[0] == "START_TIME":
            start = datetime.datetime.strptime(r[1], fmt)
end = (start + datetime.timedelta(days=days)).strftime(fmt)
rewrite(cfg["model_config"], lambda l: "END_TIME," + end if l.split(",")[0] == "END_TIME" else l)
def switch(line):
    key = line.split(",")[0]
    if stats == "off" and key not in ("PARAMETER", "") and "," in line:
        return key + ",0"
    return line
if "simulator_output" in cfg:
    rewrite(cfg["simulator_output"], switch)
PY

log="$work/run.log"
/usr/bin/time -f "%e %M" -o "$work/time.txt" "$root/build/release/zelmoria" "$work" >"$log" 2>&1 || {
  echo "run failed; see $log"; tail -5 "$log"; exit 1; }
read -r wall peak_kb <"$work/time.txt"
events=$(sed -n 's/^number of events = \([0-9]*\).*/\1/p' "$log" | tail -1)
events=${events:-0}
rate=$(awk -v e="$events" -v w="$wall" 'BEGIN { printf "%.0f", (w > 0 ? e / w : 0) }')
echo "model:            $name, $days simulated days, statistics ${stats:-as set}"
echo "wall time:        $wall s"
echo "simulated events: $events ($rate per second)"
echo "peak memory:      $((peak_kb / 1024)) MB"
