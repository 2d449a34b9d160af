#!/usr/bin/env bash
# Builds the fuzz targets of the readers of outside input (core/fuzz, clang
# with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer; only the
# core and the targets, in build/fuzz) and runs each for the given seconds:
#
#   bash tools/fuzz.sh [seconds per target, default 300] [target ...]
#
# Targets are named without "_fuzz" (item_text, pob_xml, ...); all by
# default. Each starts from its corpus (build/fuzz/corpus/<target>, kept
# between runs and grown by them) and its seeds (build/fuzz/seeds/<target>,
# made again each run: copies of the shared game data, the trade site's
# recorded answers and headers, and the files the program writes, from
# fuzz_seed_writer). A finding is kept as build/fuzz/findings/<target>-*,
# its report in build/fuzz/logs/<target>.log; the run then fails. Several
# targets run at once (BRINDLET_FUZZ_JOBS, default half the processors).
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-300}
shift || true
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] || { echo "usage: tools/fuzz.sh [seconds] [target ...]" >&2; exit 2; }

# Input bounds by target: above what the real inputs need, so that time
# goes to inputs of a size that matters.
declare -A max_len=(
  [item_text]=16384 [pob_xml]=65536 [build_code]=16384 [builds_json]=65536 [config_json]=65536
  [account_json]=8192 [update_manifest]=8192 [update_signature]=4096 [trade_answers]=131072
  [trade_static]=65536 [rate_limits]=8192 [sync_bodies]=65536 [account_answers]=8192
  [names]=65536 [mod_export]=65536 [game_log]=65536 [sign_in_callback]=16384 [notes_json]=65536
  [stash_searches]=16384 [searches_json]=65536 [progress_json]=16384 [clipboard_snapshot]=16384
)
# Seconds a target spends reading its data before it fuzzes, given on top:
# the item text target reads every language's names data once.
declare -A startup=([item_text]=15)
all_targets=(item_text pob_xml build_code builds_json config_json account_json update_manifest update_signature
  trade_answers trade_static rate_limits sync_bodies account_answers names mod_export game_log sign_in_callback
  notes_json stash_searches searches_json progress_json clipboard_snapshot)
targets=("$@")
[[ ${#targets[@]} -gt 0 ]] || targets=("${all_targets[@]}")
for t in "${targets[@]}"; do
  [[ -n "${max_len[$t]:-}" ]] || { echo "tools/fuzz.sh: no fuzz target $t" >&2; exit 2; }
done

for tool in clang++ jq; do
  command -v "$tool" >/dev/null || { echo "tools/fuzz.sh: $tool is missing (bash tools/setup-deps.sh --tests)" >&2; exit 1; }
done
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
build=build/fuzz
cmake --preset fuzz "${launcher[@]}" >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null

# The seeds, made again from where they are (the shared data's licences do
# not let copies of it into the repository).
# The shared data sits beside the checkout, or one level up for a worktree,
# as the build finds it; without it the targets start from the written
# seeds alone.
data=${BRINDLET_FUZZ_DATA:-../shared/data}
[[ -d "$data" || -n "${BRINDLET_FUZZ_DATA:-}" ]] || data=../../shared/data
seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus" "$build/findings" "$build/logs"
"$build/core/fuzz/fuzz_seed_writer" "$seeds"
copy_seeds() {  # target, files...
  local target=$1 file
  shift
  mkdir -p "$seeds/$target"
  for file in "$@"; do
    [[ -f "$file" ]] && cp "$file" "$seeds/$target/$(echo "${file#"$data"/}" | tr '/' '_')"
  done
  return 0
}
# A large data file as a few entries of each of its groups, in its own
# shape (a {"result": ...} object or the bare list, a byte order mark kept).
shrunk_seed() {  # target, file
  local target=$1 file=$2 name bom=""
  [[ -f "$file" ]] || return 0
  name=$(echo "${file#"$data"/}" | tr '/' '_')
  mkdir -p "$seeds/$target"
  [[ "$(head -c 3 "$file" | od -An -tx1 | tr -d ' ')" == efbbbf ]] && bom=$'\xEF\xBB\xBF'
  {
    printf '%s' "$bom"
    tail -c +"$([[ -n "$bom" ]] && echo 4 || echo 1)" "$file" |
      jq -c 'def few: map(if (.entries|type) == "array" then .entries |= .[:6] else . end) | .[:12];
             if type == "array" then few else .result |= few end'
  } >"$seeds/$target/$name" 2>/dev/null || rm -f "$seeds/$target/$name"
}
shopt -s nullglob
copy_seeds item_text "$data"/items/copies/*/*.txt
copy_seeds pob_xml "$data"/pob/xml/*.xml
copy_seeds build_code "$data"/pob/codes/*.txt
copy_seeds game_log "$data"/logs/*.excerpt-*.txt
printf 'https://share.test/pob/AbC-12_x\n' >"$seeds/build_code/link-sharing.txt"
printf 'https://www.ninja.test/poe2/pob/Xy12/raw?x=1#top\n' >"$seeds/build_code/link-economy.txt"
copy_seeds trade_answers "$data"/trade2/samples/*.json "$data"/trade2/samples/*/*.response.json \
  "$data"/trade2/samples/ee2/*.json
copy_seeds trade_static "$data"/trade2/*/leagues.json "$data"/trade2/xiletrade/*/LeaguesTwo.json
for file in "$data"/trade2/{en,ko,pt}/{stats,items,static}.json "$data"/trade2/*/*/*.result-array.json \
  "$data"/trade2/*/*.result-array.json "$data"/trade2/xiletrade/{en-US,de-DE}/{FiltersTwo,CurrencyTwo}.json; do
  shrunk_seed trade_static "$file"
done
mkdir -p "$seeds/rate_limits"
for file in "$data"/trade2/samples/*/*.headers.json; do
  jq -r '.headers | to_entries[] | "\(.key): \(.value)"' "$file" \
    >"$seeds/rate_limits/$(basename "$file" .json).txt" 2>/dev/null || true
done

# Runs one target; its last line in the log is the verdict.
run_target() {
  local target=$1 log=$build/logs/$1.log
  mkdir -p "$build/corpus/$target" "$seeds/$target"
  local status=0
  "$build/core/fuzz/${target}_fuzz" -max_total_time="$((seconds + ${startup[$target]:-0}))" -max_len="${max_len[$target]}" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
    "$build/corpus/$target" "$seeds/$target" >"$log" 2>&1 || status=$?
  local runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | cut -d' ' -f2)
  if [[ $status -eq 0 ]]; then
    echo "fuzz $target: passed (${runs:-0} runs in $((seconds + ${startup[$target]:-0})) s, coverage ${cov:-0})"
  else
    local finding
    finding=$(grep -o "Test unit written to [^ ]*" "$log" | tail -1 | cut -d' ' -f5)
    echo "fuzz $target: FAILED (status $status, finding ${finding:-none}, report $log)"
    grep -m 3 -E "ERROR: |fuzz expectation broken|runtime error" "$log" | sed 's/^/  /' || true
  fi
}

parallel=${BRINDLET_FUZZ_JOBS:-$(( $(nproc) / 2 ))}
[[ $parallel -ge 1 ]] || parallel=1
results=$build/logs/results.txt
: >"$results"
running=0
for target in "${targets[@]}"; do
  if [[ $running -ge $parallel ]]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_target "$target" >>"$results" &
  running=$((running + 1))
done
wait
cat "$results"
failed=$(grep -c ': FAILED' "$results" || true)
passed=$(grep -c ': passed' "$results" || true)
echo "fuzz targets: $passed passed, $failed failed ($seconds s each)"
[[ $failed -eq 0 ]]
