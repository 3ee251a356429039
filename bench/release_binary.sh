# Sourced by the benchmark scripts. release_binary ROOT [BINARY] prints the
# absolute path of BINARY, or, without one, builds the Release binary of the
# tree at ROOT (build/release) and prints its path.
release_binary() {
  local root="$1" binary="${2:-}"
  if [ -z "$binary" ]; then
    cmake -S "$root" -B "$root/build/release" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$root/build/release" --target zelmoria >/dev/null
    binary="$root/build/release/zelmoria"
  fi
  echo "$(cd "$(dirname "$binary")" && pwd)/$(basename "$binary")"
}
