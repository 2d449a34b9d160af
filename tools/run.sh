#!/usr/bin/env bash
# Installs what is missing, builds Brindlet and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRINDLET_TESTS=OFF -DBRINDLET_BENCHMARKS=OFF >/dev/null
cmake --build build/release --target brindlet
exec build/release/app/brindlet "$@"
