#!/usr/bin/env bash
# The example model's month run twice: once with the built-in dispatch rule
# (pipe interface off) and once with scripts/agent_client.py deciding every
# dispatch of every tool (--dispatch). Prints both wall times, the ratio, the
# steps completed in each, and the CPU seconds of the simulator and of the
# agent in the agent run, so that the rest of the wall time is seen to lie
# in the agent script, in the simulator or in the waits between them.
#
#   bash bench/agent_dispatch_run.sh [runs] [model folder]
#
# Defaults: 3 runs, examples/minimal. Runs build/release/zelmoria, or the
# program ZELMORIA names (another build, for a before-and-after); the copies
# live in out/bench/dispatch-{rule,agent}.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/model_copy.sh"
runs="${1:-3}"
source_model="$(cd "${2:-$root/examples/minimal}" && pwd)"
tag="disp$$"
program="${ZELMORIA:-$root/build/release/zelmoria}"

prepare() {
  local work="$root/out/bench/$1"
  model_copy "$source_model" "$work"
  if [ "$1" = dispatch-agent ]; then
    printf 'NAMED_PIPE_SERVER,%s\nNAMED_PIPE_CLIENT_STAT,%s\nNAMED_PIPE_CLIENT_CALLBACK,%s\nNAMED_PIPE_TIMEOUT_MINUTE,1\n' \
      "${tag}srv" "${tag}stat" "${tag}cb" >>"$work/model_config.csv"
  fi
  echo "$work"
}

# Prints "wall simulator-cpu agent-cpu" in seconds.
run() {
  local work="$1" agent=""
  cd "$work"
  rm -f agent_time.txt
  if [ "$2" = agent ]; then
    /usr/bin/time -f "%U %S" -o agent_time.txt python3 "$root/scripts/agent_client.py" --quiet \
      --server "${tag}srv" --stat "${tag}stat" --callback "${tag}cb" --dispatch "$work" \
      >agent.log 2>&1 &
    agent=$!
    # The agent's sockets exist before the simulator needs them.
    for _ in $(seq 100); do
      [ -S "/tmp/zelmoria-$(id -u)/${tag}cb" ] && break
      sleep 0.05
    done
  fi
  /usr/bin/time -f "%e %U %S" -o time.txt "$program" "$work" >run.log 2>&1
  [ -n "$agent" ] && wait "$agent"
  read -r wall user sys <time.txt
  local agent_cpu=0
  if [ -f agent_time.txt ]; then
    read -r auser asys < <(tail -1 agent_time.txt)
    agent_cpu="$(echo "$auser + $asys" | bc)"
  fi
  echo "$wall $(echo "$user + $sys" | bc) $agent_cpu"
}

steps() { grep -c . "$1/stat_lot.csv" 2>/dev/null || echo 0; }

rule="$(prepare dispatch-rule)"
agent="$(prepare dispatch-agent)"
rule_walls=()
agent_walls=()
for ((i = 1; i <= runs; i++)); do
  read -r rw rc _ < <(run "$rule" rule)
  read -r aw ac ag < <(run "$agent" agent)
  rule_walls+=("$rw")
  agent_walls+=("$aw")
  echo "rule: ${rw} s (simulator CPU ${rc} s)   agent: ${aw} s (simulator CPU ${ac} s, agent CPU ${ag} s)"
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
rm_="$(median "${rule_walls[@]}")"
am="$(median "${agent_walls[@]}")"
echo "median wall: rule ${rm_} s, agent ${am} s, ratio $(echo "scale=1; $am / $rm_" | bc)"
echo "decisions: $(grep -c '===RequestRecevied:set_eq_dispatch_decision' "$agent/ipc.log")"
echo "lot rows in stat_lot.csv: rule $(steps "$rule"), agent $(steps "$agent")"
