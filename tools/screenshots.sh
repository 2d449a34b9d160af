#!/usr/bin/env bash
# Takes the README's pictures: the program runs under a private Xvfb session
# beside the stand-in game, with the stand-in trade site serving the
# repository's own trade data, and each part a player sees is written as a
# PNG: the Auto helper tab reading the globes, a price check over the game,
# the Market tab with listings, the Builds tab with a build, the notes and
# stash panels over the game, and the Settings tab. Then every picture is
# checked to be there at its size (what stands over the game at the game's
# 1600 by 900, the main window's tabs at its 1120 by 860); nothing compares
# pixels.
#
#   bash tools/screenshots.sh [FOLDER]    (default docs/pictures)
#
# It uses the sanitizer build of tools/test.sh (build/asan), made when
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-docs/pictures}
build=build/asan

if [[ ! -f "$build/build.ninja" ]]; then
  cmake --preset asan >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target brindlet_readme_pictures

mkdir -p "$out"
out=$(cd "$out" && pwd)
pictures=(auto-helper.png:1120x860 price-check.png:1600x900 market.png:1120x860 builds.png:1120x860
  notes-over-game.png:1600x900 stash-over-game.png:1600x900 settings.png:1120x860)
for entry in "${pictures[@]}"; do rm -f "$out/${entry%%:*}"; done

# No run reaches the real mod export; the trade site is the stand-in.
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  BRINDLET_MOD_EXPORT=http://127.0.0.1:9 BRINDLET_PICTURES="$out" "$build/app/brindlet_readme_pictures"

# A PNG's width and height: the first two numbers of its IHDR chunk.
png_size() {
  local bytes
  bytes=($(od -An -tu1 -j16 -N8 "$1"))
  echo "$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))x$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))"
}
failed=0
for entry in "${pictures[@]}"; do
  name=${entry%%:*} wanted=${entry#*:}
  if [[ ! -s "$out/$name" ]]; then
    echo "no picture $name" >&2
    failed=1
  elif [[ "$(head -c 8 "$out/$name" | od -An -tx1 | tr -d ' \n')" != 89504e470d0a1a0a ]]; then
    echo "$name is no PNG" >&2
    failed=1
  elif [[ "$(png_size "$out/$name")" != "$wanted" ]]; then
    echo "$name is $(png_size "$out/$name"), not $wanted" >&2
    failed=1
  fi
done
if [[ $failed -ne 0 ]]; then
  exit 1
fi
echo "pictures: ${#pictures[@]} written to $out"
