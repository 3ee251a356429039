#!/usr/bin/env bash
# Compares the statistics thread's CPU between two binaries by perf samples
# per thread, which a shared machine disturbs less than wall or process CPU
# time: the runs alternate (A, B, A, B, ...) on one copy of the model, and
# each prints the simulation thread's samples, the statistics thread's
# samples (and the kernel's share of them, mostly the file writes) and the
# statistics thread's user samples over the simulation thread's samples.
# The simulation thread does the same work in both binaries as long as the
# change is on the statistics side, so that ratio takes out most of the
# machine's drift; compare the medians of the last column.
#
#   bash bench/thread_samples.sh BIN_A BIN_B [--days N] [--runs N] [--stats-off|--stats-all]
#
#   --days N      simulated days of the full-size model (default 30)
#   --runs N      runs of each binary (default 3)
#   --stats-off / --stats-all  every statistics output off / on in the copy
#
# Needs perf. The copy and the profiles go to out/bench/thread_samples.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/model_copy.sh"

[ $# -ge 2 ] || { sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 2; }
bin_a="$(realpath "$1")"
bin_b="$(realpath "$2")"
shift 2
days=30
runs=3
stats=()
while [ $# -gt 0 ]; do
  case "$1" in
    --days) days="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --stats-off|--stats-all) stats=("$1"); shift ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
done

work="$root/out/bench/thread_samples"
model="$work/model"
mkdir -p "$work"
model_copy "$root/../shared/models/smt2020-hvlm" "$model" "$days" "${stats[@]}" 2>/dev/null

# One run: "<sim samples> <stat samples> <stat kernel samples>".
samples() {  # binary, profile
  (cd "$model" && perf record -q -F 999 -o "$2" "$1" "$model" >/dev/null 2>&1)
  # The threads by sample count: the simulation thread leads, the
  # statistics thread follows.
  local threads sim stat stat_tid kernel
  threads="$(perf report -i "$2" --sort pid -g none --stdio -n 2>/dev/null | grep -v '^#' | grep -v '^$')"
  sim="$(awk 'NR==1{print $2}' <<<"$threads")"
  stat="$(awk 'NR==2{print $2}' <<<"$threads")"
  stat_tid="$(awk 'NR==2{print $3}' <<<"$threads" | cut -d: -f1)"
  # Sorted by thread and symbol: a --tid filter with symbols alone files
  # some of one thread's samples under the other.
  kernel="$(perf report -i "$2" --no-children --sort pid,sym --stdio -g none -n 2>/dev/null |
    awk -v t="$stat_tid:" '$3 ~ "^" t && /\[k\]/ {s += $2} END {print s + 0}')"
  echo "$sim $stat $kernel"
}

printf '%-4s %-3s %9s %9s %9s %8s\n' run bin sim stat kernel ratio
ratios_a=()
ratios_b=()
for ((i = 1; i <= runs; i++)); do
  for side in A B; do
    bin="$bin_a"
    [ "$side" = B ] && bin="$bin_b"
    read -r sim stat kernel < <(samples "$bin" "$work/$side$i.data")
    ratio="$(awk -v s="$stat" -v k="$kernel" -v m="$sim" 'BEGIN { printf "%.4f", (s - k) / m }')"
    printf '%-4s %-3s %9s %9s %9s %8s\n' "$i" "$side" "$sim" "$stat" "$kernel" "$ratio"
    if [ "$side" = A ]; then ratios_a+=("$ratio"); else ratios_b+=("$ratio"); fi
  done
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
echo "median ratio: A $(median "${ratios_a[@]}"), B $(median "${ratios_b[@]}")"
