#!/usr/bin/env bash
# Sets up, builds the optimised simulator and runs it on a model folder
# (the example model when none is given). The configuration file names its
# tables relative to the working directory, so the run starts inside the
# model folder.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target zelmoria
model="$(cd "${1:-$root/examples/minimal}" && pwd)"
cd "$model"
"$root/build/release/zelmoria" "$model"
