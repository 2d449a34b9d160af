#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the core and app
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, the trade
# worker's tests under ThreadSanitizer, then the benchmarks once, briefly, on
# an optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh --tests
bash tools/setup-page-tests.sh

# The source layout: folder order and where system headers may be.
bash tools/check-layout.sh

jobs=$(nproc)
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDLET_SANITIZE=ON \
  -DBRINDLET_BENCHMARKS=OFF >/dev/null
cmake --build build/asan -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 300

# The trade worker's threads under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBRINDLET_TSAN=ON \
  -DBRINDLET_BENCHMARKS=OFF >/dev/null
cmake --build build/tsan -j "$jobs" --target app_trade_worker_test app_trade_requests_test
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 300 \
  -R '^TradeWorker\.|^TradeRequests\.'

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLET_TESTS=OFF >/dev/null
cmake --build build/bench -j "$jobs"
for bench in build/bench/core/core_*_bench build/bench/app/app_*_bench; do
  [[ -x "$bench" ]] || continue
  "$bench" --benchmark_min_time=0.2
done
