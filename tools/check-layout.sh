#!/usr/bin/env bash
# Keeps the source layout: each subsystem folder includes only itself and the
# folders before it in its library's order, system headers of the desktop and
# of the operating system stay in the platform folders, and the neutral
# platform interfaces name no operating system. Prints every offending line
# and fails when there is one.
set -uo pipefail
cd "$(dirname "$0")/.."

# Lowest first: a folder may include its own headers and those of the
# folders listed before it.
core_order=(base game rules screen settings helper recap item trade market builds)

# The headers of the desktop and of the operating system: X11 and its
# extensions, GTK, GDK, GLib, WebKit, the tray, PulseAudio, evdev, libsecret,
# POSIX and Linux, and Win32.
system_headers='#include <(X11/|xcb/|gtk/|gdk/|glib|gio/|webkit|JavaScriptCore|jsc/|libayatana|pulse/|linux/|libevdev|libsecret|unistd\.h|fcntl\.h|sys/|dirent\.h|pthread\.h|signal\.h|poll\.h|spawn\.h|termios\.h|dlfcn\.h|pwd\.h|grp\.h|netinet/|arpa/|netdb\.h|windows\.h|winsock|shlobj|shellapi|dwmapi)'

failed=0
report() {
  echo "$1"
  failed=1
}

index_of() {
  local wanted=$1
  shift
  local i=0
  for name in "$@"; do
    [[ "$name" == "$wanted" ]] && { echo "$i"; return; }
    i=$((i + 1))
  done
  echo -1
}

# The include order of one library: src_root, then its folders lowest first.
check_order() {
  local root=$1
  shift
  local order=("$@")
  local file folder own inc_folder theirs
  while IFS= read -r file; do
    folder=${file#"$root"/}
    folder=${folder%%/*}
    own=$(index_of "$folder" "${order[@]}")
    if [[ $own -lt 0 ]]; then
      report "$file: not in a subsystem folder of $root"
      continue
    fi
    while IFS= read -r line; do
      inc_folder=$(sed -E 's/^[0-9]+:#include "([^/"]+)\/.*/\1/' <<<"$line")
      theirs=$(index_of "$inc_folder" "${order[@]}")
      [[ $theirs -lt 0 ]] && continue
      if [[ $theirs -gt $own ]]; then
        report "$file:${line%%:*}: $folder includes $inc_folder, which stands above it: ${line#*:}"
      fi
    done < <(grep -nE '^#include "[^/"]+/' "$file")
  done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) | sort)
}

check_order core/src "${core_order[@]}"

# System headers only in the platform bodies.
while IFS= read -r hit; do
  case "$hit" in
    */linux/*|*/win32/*) ;;
    *) report "$hit" ;;
  esac
done < <(grep -rnE "$system_headers" core/src)

if [[ $failed -ne 0 ]]; then
  echo "check-layout: the layout rules above are broken" >&2
  exit 1
fi
echo "check-layout: the layout holds"
