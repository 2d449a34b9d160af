#!/usr/bin/env bash
# Installs what is missing, checks every source file with Clang's
# thread-safety analysis, builds, and runs every test: the core and app
# tests under AddressSanitizer and UndefinedBehaviorSanitizer, the readers
# of outside input briefly under libFuzzer, the trade worker's tests under
# ThreadSanitizer, the Debian package's install test,
# then the benchmarks once, briefly, on an optimised build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh --tests
bash tools/setup-page-tests.sh

# The source layout: folder order and where system headers may be.
bash tools/check-layout.sh
# The house style: every C++ file and page script as the formatters lay it out.
bash tools/check-format.sh
# The check must see a file out of style: one of each kind.
style_tree=$(mktemp -d)
printf 'int  main( ){return 0;}\n' >"$style_tree/wrong.cpp"
printf 'const a = {b:1}\n' >"$style_tree/wrong.js"
for wrong in "$style_tree"/wrong.*; do
  if bash tools/check-format.sh "$wrong" >/dev/null 2>&1; then
    echo "the format check passed $(basename "$wrong"), which is not formatted" >&2
    exit 1
  fi
done
rm -rf "$style_tree"
# The check must see a wrong include: each case adds one include to a small
# tree of empty files and expects the check on that tree to pass or fail.
layout_files=(core/src/base/file_calls.h core/src/base/text.h core/src/game/window.h app/src/platform/game.h
  app/src/platform/linux/body.h app/src/platform/linux/body.cpp app/src/shell/version.h app/src/shell/commands.h
  app/src/helper/paste.h app/src/program/app.h app/src/desktop/main.cpp app/src/desktop/desktop_shell.h)
layout_cases=(
  'pass app/src/platform/linux/body.cpp "shell/version.h"'
  'fail app/src/platform/linux/body.cpp "shell/commands.h"'
  'fail app/src/platform/linux/body.cpp "program/app.h"'
  'fail app/src/platform/game.h "helper/paste.h"'
  'fail app/src/platform/game.h "platform/linux/body.h"'
  'fail app/src/helper/paste.h "platform/linux/body.h"'
  'fail app/src/program/app.h "desktop/desktop_shell.h"'
  'pass app/src/desktop/main.cpp "desktop/desktop_shell.h"'
  'pass app/src/desktop/main.cpp "platform/linux/body.h"'
  'fail app/src/desktop/desktop_shell.h "platform/linux/body.h"'
  'pass app/src/desktop/desktop_shell.h "program/app.h"'
  'pass app/src/platform/linux/body.cpp <gtk/gtk.h>'
  'fail app/src/desktop/desktop_shell.h <gtk/gtk.h>'
  'fail app/src/desktop/desktop_shell.h <webkit2/webkit2.h>'
  'fail app/src/desktop/main.cpp <unistd.h>'
  'fail core/src/base/text.h "game/window.h"'
  'fail core/src/base/text.h "program/app.h"'
)
for layout_case in "${layout_cases[@]}"; do
  read -r expected file include <<<"$layout_case"
  tree=$(mktemp -d)
  for part in tools/check-layout.sh "${layout_files[@]}"; do
    mkdir -p "$tree/$(dirname "$part")"
    touch "$tree/$part"
  done
  cp tools/check-layout.sh "$tree/tools/"
  echo "#include $include" >>"$tree/$file"
  got=fail
  bash "$tree/tools/check-layout.sh" >/dev/null 2>&1 && got=pass
  rm -rf "$tree"
  if [[ $got != "$expected" ]]; then
    echo "the layout check gave $got, not $expected, for #include $include in $file" >&2
    exit 1
  fi
done
# And it must see a page script past its bound.
tree=$(mktemp -d)
for part in tools/check-layout.sh "${layout_files[@]}" ui/js/long.js; do
  mkdir -p "$tree/$(dirname "$part")"
  touch "$tree/$part"
done
cp tools/check-layout.sh "$tree/tools/"
seq 901 >"$tree/ui/js/long.js"
if bash "$tree/tools/check-layout.sh" >/dev/null 2>&1; then
  echo "the layout check passed a page script of 901 lines" >&2
  exit 1
fi
rm -rf "$tree"

jobs=$(nproc)

# Clang's thread-safety analysis (core/src/base/thread_annotations.h): every
# source file of the libraries, the program, the tests, the tools and the
# benchmarks, compiled once with -fsyntax-only from the commands CMake writes
# for this build (preset "clang"); a member used without its lock fails it.
# Compile only: building the object targets would first link the program
# and its helpers, which the test objects wait for. The generated page table
# is left out: it holds only data.
cmake --preset clang >/dev/null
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

# The sanitizer builds (presets "asan" and "tsan", CMakePresets.json) link
# their libraries shared and keep line tables only.
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"

# The tests whose data only the shared test data holds (a folder ../shared/data
# beside the checkout, which a clone alone lacks) are skipped without it,
# each saying "needs the shared test data"; the count of those and of any
# other skips follows each run. CI sets BRINDLET_REQUIRE_SHARED_DATA=1,
# which fails them instead.
say_skipped() {
  local build=$1 skipped shared
  skipped=$(grep -c '(Skipped)$' "$build/ctest-output.txt" || true)
  shared=$(grep -c '^needs the shared test data$' "$build/Testing/Temporary/LastTest.log" || true)
  if [[ $skipped -gt 0 ]]; then
    echo "$skipped tests skipped: $shared need the shared test data (../shared/data beside the checkout)," \
      "$((skipped - shared)) for other reasons (listed above)"
  fi
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --preset asan -j "$jobs" | tee build/asan/ctest-output.txt
say_skipped build/asan

# The README's pictures, taken again into the build (docs/pictures keeps the
# ones the README shows): each must be made and be its size.
bash tools/screenshots.sh build/asan/pictures

# The readers of outside input (item texts, build files and codes, the
# settings, builds and account files, the update's manifest and signature,
# the trade site's answers and limit headers, the sync's bodies and the
# account services' answers) under libFuzzer, a short fixed time each;
# tools/fuzz.sh [seconds] runs them longer.
bash tools/fuzz.sh 15

# The tests of the program's threads under ThreadSanitizer: each test file
# that has such cases names their suites in a line "// Under
# ThreadSanitizer: ..." (cmake/test_sets.cmake), which gives them the label
# "tsan" in this build: the trade worker, the price check's copy, the load
# threads, the commands of both windows called at once, the builds edits and
# switches, the progress view beside the log thread, the game-time keys'
# stash thread, the account's worker and sync, and the stand-in trade site's
# held requests.
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs"
TSAN_OPTIONS=halt_on_error=1 ctest --preset tsan -j "$jobs" | tee build/tsan/ctest-output.txt
say_skipped build/tsan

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

cmake --preset bench >/dev/null
cmake --build --preset bench -j "$jobs"
# The benchmarks that run the program keep it off the real trade site, data
# export and names repository. A benchmark over data only the shared test
# data holds ends with status 77 on a clone alone.
bench_skipped=0
for bench in build/bench/core/core_*_bench build/bench/app/app_*_bench; do
  [[ -x "$bench" ]] || continue
  bench_status=0
  BRINDLET_TRADE_SITE=http://127.0.0.1:9 BRINDLET_MOD_EXPORT=http://127.0.0.1:9 BRINDLET_NAMES_DATA=http://127.0.0.1:9 \
    "$bench" --benchmark_min_time=0.2 || bench_status=$?
  case $bench_status in
    0) ;;
    77) bench_skipped=$((bench_skipped + 1)) ;;
    *) exit "$bench_status" ;;
  esac
done
if [[ $bench_skipped -gt 0 ]]; then
  echo "$bench_skipped benchmark programs skipped: they need the shared test data (../shared/data beside the checkout)"
fi
