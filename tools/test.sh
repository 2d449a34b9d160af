#!/usr/bin/env bash
# Installs what is missing, checks every source file with Clang's
# thread-safety analysis, builds, and runs every test: the core and app
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, the trade
# worker's tests under ThreadSanitizer, the Debian package's install test,
# then the benchmarks once, briefly, on an optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh --tests
bash tools/setup-page-tests.sh

# The source layout: folder order and where system headers may be.
bash tools/check-layout.sh

jobs=$(nproc)

# Clang's thread-safety analysis (core/src/base/thread_annotations.h): every
# source file of the libraries, the program, the tests, the tools and the
# benchmarks, compiled once with -fsyntax-only from the commands CMake writes
# for this build; a member used without its lock fails it. Compile only:
# building the object targets would first link the program and its helpers,
# which the test objects wait for. The generated page table is left out: it
# holds only data.
cmake -S . -B build/clang -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-Wthread-safety -Werror=thread-safety" >/dev/null
jq -r '.[] | select(.file | test("/generated/") | not)
       | "cd \(.directory | @sh) && \(.command) -fsyntax-only"' build/clang/compile_commands.json |
  tr '\n' '\0' | xargs -0 -n 1 -P "$jobs" bash -c
# The check must see the annotations: a read without its lock fails it.
unlocked_read=$(clang++ -std=c++20 -fsyntax-only -Wthread-safety -Werror=thread-safety -Icore/src -x c++ - 2>&1 <<'EOF' || true
#include "base/mutex.h"
struct Counter {
  brindlet::Mutex lock;
  int value GUARDED_BY(lock) = 0;
};
int read_unlocked(Counter& counter) { return counter.value; }
EOF
)
if ! grep -q "reading variable 'value' requires holding mutex 'counter.lock'" <<<"$unlocked_read"; then
  echo "the thread-safety check let a read without its lock pass:" >&2
  echo "$unlocked_read" >&2
  exit 1
fi

# The sanitizer builds link their libraries shared and keep line tables
# only (enough for the sanitizers' reports): static, with full debugging
# data, the test programs alone would fill some twenty gigabytes.
sanitizer_build=(-DCMAKE_BUILD_TYPE=Debug -DBRINDLET_SHARED_LIBRARIES=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1
  -DBRINDLET_BENCHMARKS=OFF)
cmake -S . -B build/asan -G Ninja "${sanitizer_build[@]}" -DBRINDLET_SANITIZE=ON >/dev/null
cmake --build build/asan -j "$jobs"

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/asan --output-on-failure -j "$jobs" --timeout 300

# The trade worker's threads, the price check's copy, the mod pool's and
# names data's load threads, the price card's commands, the searches
# commands of both windows, the market's visits, the mod picker's list,
# the asks for the static data, the builds edits, build switches beside
# a reader of the builds, the progress view beside the log thread, the notes
# and stash list commands called at once, and the game-time keys' stash
# thread under ThreadSanitizer.
cmake -S . -B build/tsan -G Ninja "${sanitizer_build[@]}" -DBRINDLET_TSAN=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target app_trade_worker_test app_trade_requests_test app_item_copy_test \
  app_mod_pool_load_test app_names_load_test app_price_flow_test app_price_commands_test app_price_window_steps_test \
  app_price_mods_commands_test core_stat_list_test app_past_commands_test app_price_card_commands_test \
  app_market_visit_test app_market_commands_test app_market_view_test app_market_past_commands_test \
  app_market_mods_commands_test app_build_edit_commands_test app_build_switch_test \
  app_log_view_commands_test app_notes_commands_test app_stash_commands_test app_game_keys_test \
  app_apply_pulled_test app_account_commands_test app_account_worker_test app_sync_cycle_test
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure -j "$jobs" --timeout 300 \
  -R '^TradeWorker\.|^TradeRequests\.|^CopyItemText\.|^ModPoolLoad\.|^NamesLoad\.|^PriceFlowTest\.|^ReadCopiedItem\.|^PriceCommands\.|^Follow\.|^FocusGame\.|^PriceModsCommands\.|^StatListAsks\.|^PastCommands\.|^PriceCardCommands\.|^PriceWear\.|^MarketVisit\.|^MarketCommands\.|^MarketCommandsRace\.|^MarketView\.|^MarketPastCommands\.|^MarketModsCommand\.|^BuildEditCommandsRace\.|^BuildSwitchRace\.|^LogViewRace\.|^NotesCommandsRace\.|^StashCommandsRace\.|^GameKeysTest\.|^ApplyPulledRace\.|^AccountViewRace\.|^AccountWorker\.|^SyncCycle\.'

# The stand-in trade site's held requests, let go from another thread.
cmake --build build/tsan -j "$jobs" --target app_fake_trade_site_test
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build/tsan --output-on-failure --timeout 300 -R '^FakeTradeSite\.'

# The Debian package, installed, run and removed in a fresh Debian root. A
# machine that cannot make one (no root, no package mirror) skips it and
# says so.
package_status=0
bash tools/test-package.sh || package_status=$?
case $package_status in
  0) echo "package install test: 1 passed, 0 failed" ;;
  77) echo "package install test: 0 passed, 0 failed, 1 skipped" ;;
  *) echo "package install test: 0 passed, 1 failed"; exit "$package_status" ;;
esac

cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLET_TESTS=OFF >/dev/null
cmake --build build/bench -j "$jobs"
# The benchmarks that run the program keep it off the real trade site, data
# export and names repository.
for bench in build/bench/core/core_*_bench build/bench/app/app_*_bench; do
  [[ -x "$bench" ]] || continue
  BRINDLET_TRADE_SITE=http://127.0.0.1:9 BRINDLET_MOD_EXPORT=http://127.0.0.1:9 BRINDLET_NAMES_DATA=http://127.0.0.1:9 \
    "$bench" --benchmark_min_time=0.2
done
