#!/usr/bin/env bash
# Installs what is missing, builds Brindlet and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec build/release/app/brindlet "$@"
