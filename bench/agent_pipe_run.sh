#!/usr/bin/env bash
# Runs the optimised simulator on two copies of a model folder, one with the
# pipe interface off and one with it on beside the scripted agent of
# scripts/agent_client.py (daily pauses, no decisions), and prints both wall
# and CPU times (CPU is the steadier figure on a busy machine) and whether
# the statistics files agree. The pipe interface makes the run keep the
# processed-lot history, which this measures. stat_lot.csv differs in the
# rows of lots still in the fab at the end, by about a second: with the pipe
# on, the agent's last daily pause falls on END_TIME and the run's clock
# ends there, a little after the last event of the run without it.
#
#   bash bench/agent_pipe_run.sh [model folder] [simulated days] [runs]
#
# Defaults: ../shared/models/smt2020-hvlm, 30 days, 1 run each. Needs
# build/release/zelmoria; the copies live in out/bench/pipe-{off,on}.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/model_copy.sh"
source_model="$(cd "${1:-$root/../shared/models/smt2020-hvlm}" && pwd)"
days="${2:-30}"
runs="${3:-1}"
tag="pipe$$"

prepare() {
  local work="$root/out/bench/$1"
  model_copy "$source_model" "$work" "$days" 2>/dev/null
  if [ "$1" = pipe-on ]; then
    printf 'NAMED_PIPE_SERVER,%s\nNAMED_PIPE_CLIENT_STAT,%s\nNAMED_PIPE_CLIENT_CALLBACK,%s\nNAMED_PIPE_TIMEOUT_MINUTE,1\n' \
      "${tag}srv" "${tag}stat" "${tag}cb" >>"$work/model_config.csv"
  fi
  echo "$work"
}

run() {
  local work="$1" agent=""
  cd "$work"
  if [ "$2" = on ]; then
    python3 "$root/scripts/agent_client.py" --quiet --server "${tag}srv" --stat "${tag}stat" \
      --callback "${tag}cb" >agent.log 2>&1 &
    agent=$!
  fi
  /usr/bin/time -f "%e %U %S" -o time.txt "$root/build/release/zelmoria" "$work" >run.log 2>&1
  [ -n "$agent" ] && wait "$agent"
  read -r wall user sys <time.txt
  echo "${wall} s wall, $(echo "$user + $sys" | bc) s CPU"
}

off="$(prepare pipe-off)"
on="$(prepare pipe-on)"
for ((i = 1; i <= runs; i++)); do
  echo "off: $(run "$off" off)   on: $(run "$on" on)"
done
for file in "$off"/stat_*.csv; do
  cmp -s "$file" "$on/$(basename "$file")" || echo "differs: $(basename "$file")"
done
echo "statistics files compared"
