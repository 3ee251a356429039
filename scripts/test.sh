#!/usr/bin/env bash
# Sets up, checks the layering of the libraries, builds every test with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them through CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
bash "$root/scripts/check_layers.sh"
# Unity batches and line tables only: the same tests and sanitizers at well
# under half the CPU time of a file-by-file build with full debug information.
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZELMORIA_TESTS=ON -DZELMORIA_SANITIZE=ON -DZELMORIA_UNITY=ON \
  -DCMAKE_CXX_FLAGS_DEBUG=-g1 >/dev/null
cmake --build "$root/build/test"
ctest --test-dir "$root/build/test" --output-on-failure -j "$(nproc)"
