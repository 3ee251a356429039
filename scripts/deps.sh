#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and the scripts need
# (python3 for the layer check, the agent client and the table tools), only
# those that are missing. As root it runs apt-get itself, otherwise through
# sudo; where there is no sudo it prints the command to run as root and stops.
set -euo pipefail
pkgs=(g++ cmake ninja-build libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev python3)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
elif command -v sudo >/dev/null 2>&1; then
  sudo apt-get update -qq
  sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
else
  {
    echo "Missing Debian packages: ${missing[*]}"
    echo "This user is not root and there is no sudo. Run as root:"
    echo "  apt-get update && apt-get install -y ${missing[*]}"
    echo "then run this command again."
  } >&2
  exit 1
fi
