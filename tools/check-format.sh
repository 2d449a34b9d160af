#!/usr/bin/env bash
# Fails on a source file that is not formatted: the C++ files by Debian's
# clang-format (.clang-format), the page scripts and the tools' JavaScript by
# the Prettier pinned in the page tests' packages (.prettierrc.json).
# The templates CMake fills in (*.cpp.in) are left as they are: the
# formatter would split their @NAME@ fields.
#
#   bash tools/check-format.sh          lists the files that are not formatted
#   bash tools/check-format.sh --fix    formats them in place
#   bash tools/check-format.sh FILE...  checks only those files
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
if [[ "${1:-}" == "--fix" ]]; then
  fix=1
  shift
fi
prettier=tools/page-tests/node_modules/.bin/prettier
command -v clang-format >/dev/null || { echo "check-format: clang-format is missing (bash tools/setup-deps.sh --tests)" >&2; exit 1; }
[[ -x $prettier ]] || { echo "check-format: Prettier is missing (bash tools/setup-page-tests.sh)" >&2; exit 1; }

if [[ $# -gt 0 ]]; then
  cpp=() js=()
  for f in "$@"; do
    case $f in
      *.js) js+=("$f") ;;
      *) cpp+=("$f") ;;
    esac
  done
else
  mapfile -t cpp < <(git ls-files -- '*.cpp' '*.h' '*.inc')
  mapfile -t js < <(git ls-files -- '*.js' | grep -v -e '^ui/lang/' -e '/node_modules/')
fi

# The style files by path, so that a file checked from outside the tree
# is held to the same style.
clang_format=(clang-format --style=file:.clang-format)
prettier=("$prettier" --config .prettierrc.json)

if [[ $fix -eq 1 ]]; then
  [[ ${#cpp[@]} -eq 0 ]] || "${clang_format[@]}" -i "${cpp[@]}"
  [[ ${#js[@]} -eq 0 ]] || "${prettier[@]}" --log-level warn --write "${js[@]}"
  exit 0
fi

failed=0
unformatted=()
for f in "${cpp[@]}"; do
  "${clang_format[@]}" "$f" | cmp -s - "$f" || unformatted+=("$f")
done
if [[ ${#unformatted[@]} -gt 0 ]]; then
  for f in "${unformatted[@]}"; do echo "$f: not formatted (clang-format -i $f)"; done
  failed=1
fi
if [[ ${#js[@]} -gt 0 ]] && ! listed=$("${prettier[@]}" --list-different "${js[@]}"); then
  [[ -n $listed ]] && while IFS= read -r f; do echo "$f: not formatted (bash tools/check-format.sh --fix)"; done <<<"$listed"
  failed=1
fi
exit $failed
