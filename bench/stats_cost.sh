#!/usr/bin/env bash
# What every statistics output costs: runs the optimised simulator on two
# copies of a model folder, one with every statistics output on and one with
# every output off, in turn, and prints each run's CPU time (user + sys, all
# threads), each pair's ratio (on / off) and the median ratio; beside it the
# same for the run's wall time, which shows whether the statistics thread,
# running beside the simulation, keeps up with it. Runs in turn,
# so that a change of the machine's load falls on both sides alike; with
# --together the two runs of a pair start at once instead. On a shared
# machine whose memory traffic from other tenants changes from minute to
# minute, the all-on run (the more memory-bound) swings far more than the
# all-off run, and runs at once share the machine's state: their ratio
# spreads less, although each run takes longer than alone. With --fresh the
# previous run's outputs are deleted before each run, outside its time: a
# run then writes into a folder as a first run would, where otherwise it
# first truncates the ~1.1 GB the last all-on run wrote (90 days), which
# the kernel charges to the run.
#
# With --threads each run is also sampled by perf (199 Hz) and the script
# prints each run's samples of its two threads. On a shared machine whose
# speed swings by half between identical runs, the CPU ratio of a pair is
# mostly the machine's; the ratio of the two threads within one run is not,
# since both run through the same minutes. The simulation thread does the
# same work whichever outputs are on, so a pair's cost in units of its own
# simulation thread, (1 + statistics/simulation on) over (1 + statistics/
# simulation off), measures the outputs' cost with the machine's speed
# taken out; the script prints it per pair and its median.
#
#   bash bench/stats_cost.sh [--together] [--fresh] [--threads] [model folder] [simulated days] [pairs] [binary]
#
# Defaults: ../shared/models/smt2020-hvlm, 90 days, 3 pairs, the Release
# build of this tree (built first). The copies live in out/bench/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/model_copy.sh"
together=0
fresh=0
threads=0
while [ $# -gt 0 ]; do
  case "$1" in
    --together) together=1; shift ;;
    --fresh) fresh=1; shift ;;
    --threads) threads=1; shift ;;
    *) break ;;
  esac
done
source_model="$(cd "${1:-$root/../shared/models/smt2020-hvlm}" && pwd)"
days="${2:-90}"
pairs="${3:-3}"
. "$root/bench/release_binary.sh"
binary="$(release_binary "$root" "${4:-}")"

name="$(basename "$source_model")"
on="$root/out/bench/$name-all"
off="$root/out/bench/$name-off"
model_copy "$source_model" "$on" "$days" --stats-all 2>/dev/null
model_copy "$source_model" "$off" "$days" --stats-off 2>/dev/null

# Deletes what earlier runs wrote into the copy in $1: every file that the
# source model does not have.
clear_outputs() {
  local file
  for file in "$1"/*; do
    [ -e "$source_model/$(basename "$file")" ] || rm -f "$file"
  done
}

# Prints "cpu-seconds peak-MB wall-seconds" of one run of the copy in $1, and with
# --threads the perf samples of its busiest and second busiest thread (the
# simulation and the statistics thread).
run() {
  [ "$fresh" = 0 ] || clear_outputs "$1"
  local sampler=()
  [ "$threads" = 0 ] || sampler=(perf record -q -F 199 -o "$1.perf" --)
  (cd "$1" && "${sampler[@]}" /usr/bin/time -f "%U %S %M %e" -o "$1/time.txt" "$binary" "$1" \
     >"$1/run.log" 2>&1) || { echo "run failed; see $1/run.log" >&2; exit 1; }
  local samples=""
  if [ "$threads" = 1 ]; then
    samples=$(perf script -i "$1.perf" -F comm,tid 2>/dev/null | awk '$1 != "time" { n[$2]++ }
      END { for (t in n) print n[t] }' | sort -nr | head -2 | tr '\n' ' ')
  fi
  awk -v s="$samples" '{ printf "%.2f %d %.2f %s\n", $1 + $2, $3 / 1024, $4, s }' "$1/time.txt"
}

echo "model $name, $days simulated days, $pairs pairs$([ "$together" = 1 ] && echo ", each pair at once")$([ "$fresh" = 1 ] && echo ", outputs deleted before each run"), binary $binary"
ratios=()
wall_ratios=()
normalised=()
for i in $(seq "$pairs"); do
  if [ "$together" = 1 ]; then
    # Beside the copies, not in them: --fresh clears a copy as its run starts.
    run "$off" >"$off.figures" &
    run "$on" >"$on.figures" &
    wait
    read -r off_cpu off_mb off_wall off_sim off_stats <"$off.figures"
    read -r on_cpu on_mb on_wall on_sim on_stats <"$on.figures"
  else
    read -r off_cpu off_mb off_wall off_sim off_stats <<<"$(run "$off")"
    read -r on_cpu on_mb on_wall on_sim on_stats <<<"$(run "$on")"
  fi
  ratio=$(awk -v a="$on_cpu" -v b="$off_cpu" 'BEGIN { printf "%.3f", a / b }')
  ratios+=("$ratio")
  wall_ratio=$(awk -v a="$on_wall" -v b="$off_wall" 'BEGIN { printf "%.3f", a / b }')
  wall_ratios+=("$wall_ratio")
  line="pair $i: off $off_cpu s ($off_mb MB), all on $on_cpu s ($on_mb MB), ratio $ratio"
  line+=", wall off $off_wall s, on $on_wall s, ratio $wall_ratio"
  if [ "$threads" = 1 ]; then
    norm=$(awk -v a="$on_sim" -v b="$on_stats" -v c="$off_sim" -v d="$off_stats" \
      'BEGIN { printf "%.3f", (1 + b / a) / (1 + d / c) }')
    normalised+=("$norm")
    line+=", samples off $off_sim + $off_stats, on $on_sim + $on_stats, in simulation-thread units $norm"
  fi
  echo "$line, load $(cut -d' ' -f1 /proc/loadavg)"
done
median_of() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END {
    print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}
echo "median ratio (all on / off, CPU): $(median_of "${ratios[@]}")"
echo "median ratio (all on / off, wall): $(median_of "${wall_ratios[@]}")"
[ "$threads" = 0 ] ||
  echo "median ratio in simulation-thread units: $(median_of "${normalised[@]}")"
