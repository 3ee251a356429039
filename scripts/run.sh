#!/usr/bin/env bash
# Sets up, builds the optimised simulator and runs it on a model folder.
# Without an argument it runs a fresh copy of the example model in out/, so
# the run's output files never land in the source tree. The configuration
# file names its tables relative to the working directory, so the run starts
# inside the model folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target zelmoria
if [ $# -ge 1 ]; then
  model="$(cd "$1" && pwd)"
else
  model="$root/out/minimal"
  rm -rf "$model"
  mkdir -p "$root/out"
  cp -r "$root/examples/minimal" "$model"
fi
cd "$model"
exec "$root/build/release/zelmoria" "$model"
