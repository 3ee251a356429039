#!/usr/bin/env bash
# Allocations per handled event in the steady state of a whole-model run:
# runs bench/alloc_count (the simulator with a counting operator new) on a
# copy of the model for a short and a long span, and divides the extra
# allocations of the long run by its extra events. Loading and the warm-up
# are the same in both runs and drop out.
#
#   bash bench/alloc_per_event.sh [model folder] [short days] [long days]
#
# Defaults: ../shared/models/smt2020-hvlm, 10 and 20 days, statistics as the
# model sets them. Builds in build/release with the benchmarks on
# (BUILD=folder picks another optimised build); runs in out/bench/alloc.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/model_copy.sh"
model="${1:-$root/../shared/models/smt2020-hvlm}"
short="${2:-10}"
long="${3:-20}"
out="$root/out/bench/alloc"
build="$(realpath -m "${BUILD:-$root/build/release}")"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELMORIA_BENCH=ON >/dev/null
cmake --build "$build" --target alloc_count >/dev/null

declare -A allocs events
for days in "$short" "$long"; do
  model_copy "$model" "$out/$days" "$days" 2>/dev/null
  (cd "$out/$days" && "$build/bench/alloc_count" "$out/$days" >"$out/$days.log" 2>&1 </dev/null)
  read -r _ a _ e < <(grep '^allocations ' "$out/$days.log")
  allocs[$days]=$a
  events[$days]=$e
  echo "$days days: $a allocations, $e events"
done
awk -v a1="${allocs[$short]}" -v a2="${allocs[$long]}" -v e1="${events[$short]}" \
    -v e2="${events[$long]}" 'BEGIN {
  printf "steady state: %.3f allocations per event (%d over %d events)\n",
         (e2 > e1 ? (a2 - a1) / (e2 - e1) : 0), a2 - a1, e2 - e1 }'
