#!/usr/bin/env bash
# Keeps the source layout: each subsystem folder includes only itself and the
# folders before it in its library's order, the core includes nothing of the
# application, the platform bodies are included only by platform bodies and
# the program's entry (app/src/desktop/main.cpp), which picks them, system
# headers of the desktop and of the operating system stay in the
# application's platform bodies (app/src/platform/linux, later win32), each
# body file holds one concept (at most 700 lines), as does each page script
# (at most 900), and the neutral platform
# headers and portable platform code name no operating system. Prints every offending line and fails when there is one.
set -uo pipefail
cd "$(dirname "$0")/.."

# Lowest first: a folder may include its own headers and those of the
# folders listed before it. The core lies below the whole application. The
# platform's bodies (platform/linux, later platform/win32) stand with the
# neutral platform at the bottom of the application; the desktop shell
# (desktop/) at its top, where it hosts the program over the neutral
# platform, and its entry picks the bodies it runs on.
core_order=(base game rules screen settings helper recap overlay item searches trade market builds account update)
app_order=(platform shell net settings helper overlay recap trade market searches builds account update program desktop)

# The headers above their folder that a folder may still include: the
# platform names the program (its autostart entry) from the shell's plain
# record of the program's identity, which holds no code.
may_include_above=(platform:shell/version.h)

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

# The include order of one library: its source root, then its folders
# lowest first. An include is looked up in this root: the same folder names
# stand in the core and in the application (the core's helper/ and the
# app's helper/), and a header the root does not hold belongs to a library
# below it. A platform's bodies are checked as the platform folder they
# stand in.
check_order() {
  local root=$1
  shift
  local order=("$@")
  local file folder own inc inc_folder theirs picks_bodies
  while IFS= read -r file; do
    folder=${file#"$root"/}
    picks_bodies=0
    case "$folder" in platform/linux/*|platform/win32/*|desktop/main.cpp) picks_bodies=1 ;; esac
    folder=${folder%%/*}
    own=$(index_of "$folder" "${order[@]}")
    if [[ $own -lt 0 ]]; then
      report "$file: not in a subsystem folder of $root"
      continue
    fi
    while IFS= read -r line; do
      inc=$(sed -E 's/^[0-9]+:#include "([^"]+)".*/\1/' <<<"$line")
      case "$inc" in
        platform/linux/*|platform/win32/*)
          if [[ $picks_bodies -eq 0 ]]; then
            report "$file:${line%%:*}: the body of a platform is included outside the platform bodies: ${line#*:}"
          fi
          continue ;;
      esac
      [[ -e "$root/$inc" ]] || continue
      inc_folder=${inc%%/*}
      theirs=$(index_of "$inc_folder" "${order[@]}")
      [[ $theirs -lt 0 ]] && continue
      if [[ $theirs -gt $own && $(index_of "$folder:$inc" "${may_include_above[@]}") -lt 0 ]]; then
        report "$file:${line%%:*}: $folder includes $inc_folder, which stands above it: ${line#*:}"
      fi
    done < <(grep -nE '^#include "[^/"]+/' "$file")
  done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) | sort)
}

check_order core/src "${core_order[@]}"
check_order app/src "${app_order[@]}"

# The core includes nothing of the application.
while IFS= read -r line; do
  file=${line%%:*}
  inc=$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"$line")
  if [[ ! -e "core/src/$inc" && -e "app/src/$inc" ]]; then
    report "$line: the core includes the application"
  fi
done < <(grep -rnE '^#include "[^"]+"' core/src)

# System headers only in the application's platform bodies.
while IFS= read -r hit; do
  case "$hit" in
    app/src/platform/linux/*|app/src/platform/win32/*) ;;
    *) report "$hit" ;;
  esac
done < <(grep -rnE "$system_headers" core/src app/src)

# Xlib's headers stay in source files: they define macros (Status, None,
# Bool) that would take names in every file including the header.
while IFS= read -r hit; do
  report "$hit: a header includes an X11 header"
done < <(grep -rnE '^#include <X11/' --include='*.h' core/src app/src)

# A platform body holds one concept of the desktop (the X11 platform's
# windows, capture, input and clipboard each a file of its own over the
# state they share, x11_state.h): a body past this many lines holds more
# than one, and is split by concept.
most_body_lines=700
while IFS= read -r file; do
  lines=$(wc -l <"$file")
  if [[ $lines -gt $most_body_lines ]]; then
    report "$file: $lines lines, more than the $most_body_lines of one concept"
  fi
done < <(find app/src/platform/linux app/src/platform/win32 -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

# A page script is one module of one concept (docs/DEVELOPING.md): one past
# this many lines holds more, and is split.
most_page_lines=900
while IFS= read -r file; do
  lines=$(wc -l <"$file")
  if [[ $lines -gt $most_page_lines ]]; then
    report "$file: $lines lines, more than the $most_page_lines of one page module"
  fi
done < <(find ui/js -type f -name '*.js' | sort)

# The neutral platform files (app/src/platform/*.h and *.cpp beside them)
# and the core's file calls say what a service means for its callers; which
# system gives it, and how, is told in the bodies. The words are matched
# case-sensitively, as names are written: the systems and their desktop
# pieces (Linux, X11, Wayland, GTK, WebKit, Win32, macOS...), the Linux
# mechanisms (/proc, /dev/, XDG and xdg-open, .desktop files, evdev, file
# descriptors, umask) and errno names (E and three or more capitals, as
# EINTR, ENOENT; std::errc's names say the same portably). "Windows" is the
# system only with its capital, so the game's windows are not caught (and a
# sentence about them must not start with the word); "Wine" and "Proton" are
# how the game runs on Linux. "unix_seconds_now" and other identifiers are
# not matched: \b does not stop at '_'.
os_words='\b(Linux|X11|Xlib|Xorg|Xvfb|XWayland|Wayland|GTK|GDK|GLib|WebKit[A-Za-z]*|Win32|Win64|Windows|[Uu]nix|POSIX|XDG[A-Z_]*|evdev|PulseAudio|macOS|Wine|Proton|errno|umask|E[A-Z]{3,})\b|\bX (server|window|display|id)|/proc\b|/dev/|\bxdg-|\.desktop\b|\b[Ff]ile descriptors?\b'

while IFS= read -r hit; do
  file=${hit%%:*}
  rest=${hit#*:}
  report "$file:${rest%%:*}: a neutral platform file names an operating system: ${rest#*:}"
done < <(grep -nHE "$os_words" app/src/platform/*.h app/src/platform/*.cpp core/src/base/file_calls.h)

if [[ $failed -ne 0 ]]; then
  echo "check-layout: the layout rules above are broken" >&2
  exit 1
fi
echo "check-layout: the layout holds"
