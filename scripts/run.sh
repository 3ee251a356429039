#!/usr/bin/env bash
# Sets up, builds the optimised simulator and runs it on a model folder
# (the example model when none is given).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build/release" --target zelmoria
model="${1:-$root/examples/minimal}"
"$root/build/release/zelmoria" "$model"
