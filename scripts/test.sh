#!/usr/bin/env bash
# Sets up, checks the layering of the libraries, builds every test with
# AddressSanitizer and UndefinedBehaviorSanitizer and runs them through CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh"
bash "$root/scripts/check_layers.sh"
cmake -S "$root" -B "$root/build/test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DZELMORIA_TESTS=ON -DZELMORIA_SANITIZE=ON >/dev/null
cmake --build "$root/build/test"
ctest --test-dir "$root/build/test" --output-on-failure -j "$(nproc)"
