#!/usr/bin/env bash
# Measures the speed of the working tree against an earlier commit on a copy
# of the full-size model: the two optimised binaries run one after the other,
# alternating (base, tree, base, tree, ...), so that a change of the machine's
# load falls on both alike.
#
#   bash bench/before_after.sh [COMMIT] [--days N] [--runs N] [--model FOLDER] [--stats-off|--stats-all]
#
#   COMMIT        the binary to compare with (default 967ea27, the commit
#                 before the lot step was made cheap)
#   --days N      simulated days (default 90)
#   --runs N      runs of each binary (default 3)
#   --model DIR   the model (default ../shared/models/smt2020-hvlm beside
#                 the project folder); it is copied, never changed
#   --stats-off   every statistics output switched off in the copy
#   --stats-all   every statistics output switched on in the copy
#   --build-only  builds both binaries (at the same time) and stops
#   JOBS=N        environment: build jobs (default 4)
#
# Prints one line per run (CPU seconds = user + sys, wall seconds, events per
# wall second, peak resident memory, all from /usr/bin/time -f) and at the end
# the median of each side and the median CPU ratio base / tree.
#
# Where things go (git-ignored): the same source mirror and builds as
# scripts/compare_outputs.sh, so the two share their work: the commit's
# sources in build/compare-base-src (mirrored by content, so its build stays
# incremental), its build in build/compare-base, the tree's in
# build/compare-tree; runs in out/bench/before_after.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/model_copy.sh"

commit=967ea27
days=90
runs=3
model="$root/../shared/models/smt2020-hvlm"
stats_flag=()
build_only=0
while [ $# -gt 0 ]; do
  case "$1" in
    --days) days="${2:?--days needs a number}"; shift 2 ;;
    --runs) runs="${2:?--runs needs a number}"; shift 2 ;;
    --model) model="${2:?--model needs a folder}"; shift 2 ;;
    --stats-off | --stats-all) stats_flag=("$1"); shift ;;
    --build-only) build_only=1; shift ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    -*) echo "unknown option $1 (see --help)" >&2; exit 2 ;;
    *) commit="$1"; shift ;;
  esac
done
for n in "$days" "$runs"; do
  case "$n" in '' | *[!0-9]* | 0) echo "--days and --runs want a whole number above 0" >&2; exit 2 ;; esac
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (Debian package time)" >&2; exit 2; }
[ -f "$model/VORTELIX.cfg" ] || { echo "no model at $model" >&2; exit 2; }
jobs="${JOBS:-4}"
sha="$(git -C "$root" rev-parse --verify --quiet "$commit^{commit}")" || {
  echo "not a commit: $commit" >&2; exit 2; }

out="$root/out/bench/before_after"
mkdir -p "$out"
. "$root/scripts/base_and_tree.sh"
mirror_commit "$sha"
build_side base &
base_build=$!
build_side tree
wait "$base_build" || exit 2
[ "$build_only" -eq 1 ] && { echo "built base and tree"; exit 0; }
declare -A binary=([base]="$root/build/compare-base/zelmoria" [tree]="$root/build/compare-tree/zelmoria")

# One prepared copy; each run gets a fresh copy of it, so no run reads what
# an earlier one wrote.
model_copy "$model" "$out/input" "$days" "${stats_flag[@]}" 2>/dev/null

echo "base: $(git -C "$root" rev-parse --short "$sha"), tree: working tree; $days days, $runs runs each"
printf '%-5s %3s %9s %9s %12s %9s\n' side run cpu_s wall_s events/s peak_MB
results="$out/results.txt"
: >"$results"
for ((i = 1; i <= runs; i++)); do
  for side in base tree; do
    run="$out/$side"
    rm -rf "$run"
    cp -r "$out/input" "$run"
    code=0
    (cd "$run" && /usr/bin/time -f "%U %S %e %M" -o "$out/$side.time" \
       "${binary[$side]}" "$run" >"$out/$side.log" 2>&1 </dev/null) || code=$?
    if [ "$code" -ne 0 ]; then
      echo "$side run $i failed (exit $code); see $out/$side.log" >&2; tail -5 "$out/$side.log" >&2
      exit 1
    fi
    read -r user sys wall peak_kb < <(tail -1 "$out/$side.time")
    events=$(sed -n 's/^number of events = \([0-9]*\).*/\1/p' "$out/$side.log" | tail -1)
    line=$(awk -v s="$side" -v i="$i" -v u="$user" -v y="$sys" -v w="$wall" -v e="${events:-0}" \
             -v m="$peak_kb" 'BEGIN { printf "%-5s %3d %9.2f %9.2f %12.0f %9.1f",
                                     s, i, u + y, w, (w > 0 ? e / w : 0), m / 1024 }')
    echo "$line"
    echo "$line" >>"$results"
  done
done

python3 - "$results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
med = {}
for side in ("base", "tree"):
    own = [r for r in rows if r[0] == side]
    med[side] = [statistics.median(float(r[k]) for r in own) for k in (2, 3, 4, 5)]
    print("median %-5s cpu %.2f s, wall %.2f s, %.0f events/s, peak %.1f MB" % (side, *med[side]))
print("median CPU ratio base/tree: %.2f" % (med["base"][0] / med["tree"][0]))
PY
