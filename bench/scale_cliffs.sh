#!/usr/bin/env bash
# Whether a run's cost grows with the size of its input and no faster: runs
# the optimised simulator on the models of bench/scale_models.py at a size
# and at twice that size, and prints each run's CPU seconds (user + sys) and
# the ratio of the two. A ratio near 2 is linear; near 4, the cost grows with
# the square of the size.
#   volume  hourly report periods over 60 and 120 days of a lot a minute
#           (the statistics of finished lots at every period end);
#   chain   a chain of 1,000 and 2,000 linked time windows.
#
#   bash bench/scale_cliffs.sh [binary]
#
# Default binary: the Release build of this tree (built first). The models
# live in out/bench/scale.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/release_binary.sh"
binary="$(release_binary "$root" "${1:-}")"
out="$root/out/bench/scale"
mkdir -p "$out"

# Prints the CPU seconds of one run of a model made by scale_models.py.
cpu_of() {  # kind size
  local folder="$out/$1-$2"
  python3 "$root/bench/scale_models.py" "$1" "$folder" "$2"
  (cd "$folder" && /usr/bin/time -f "%U %S" -o "$folder/time.txt" "$binary" "$folder" \
     >"$folder/run.log" 2>&1) || { echo "run failed; see $folder/run.log" >&2; exit 1; }
  awk '{ printf "%.2f", $1 + $2 }' "$folder/time.txt"
}

for pair in "volume 60" "chain 1000"; do
  read -r kind size <<<"$pair"
  small=$(cpu_of "$kind" "$size")
  large=$(cpu_of "$kind" $((size * 2)))
  echo "$kind: size $size $small s, size $((size * 2)) $large s, ratio $(awk -v a="$large" -v b="$small" 'BEGIN { printf "%.2f", a / b }')"
done
