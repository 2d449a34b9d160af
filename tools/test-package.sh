#!/usr/bin/env bash
# The Debian package's install test. Builds the package (tools/package.sh),
# checks it with lintian and its AppStream data with appstreamcli, then makes
# a fresh minimal Debian root of this machine's own release and mirrors and
# there, as a player would: installs it with apt, checks its desktop entry
# and that the desktop opens brindlet:// links with it, starts the program by
# the entry's command without a display, stops it with SIGTERM, and removes
# the package, which must leave none of its files behind.
#   bash tools/test-package.sh
# Exit status 0: passed; 77: skipped, with the reason printed (no root, or no
# package mirror answers); anything else: failed.
#
# The Debian packages that debootstrap and apt download are kept in
# $XDG_CACHE_HOME/brindlet/package-test (~/.cache when unset), so that a later
# run downloads only what changed; the root itself is made anew each time.
set -euo pipefail

readonly skipped=77
entry_name=app.brindlet.desktop

# --- Inside the Debian root ------------------------------------------------

fail() {
  echo "package test: $*" >&2
  exit 1
}

# Waits up to $2 seconds for the file $1 to hold the text $3.
wait_for_text() {
  local deadline=$((SECONDS + $2))
  until grep -qF "$3" "$1" 2>/dev/null; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# The program as the menu starts it, in a network of its own (a loopback
# alone, brought up with perl, which every Debian root has), so that it
# reaches no service outside the machine.
run_program() {
  perl -e 'use Socket; socket(my $s, PF_INET, SOCK_DGRAM, 0) or die "socket: $!";
           # SIOCSIFFLAGS: up, loopback, running.
           my $request = pack("a16 s x22", "lo", 0x1 | 0x8 | 0x40);
           ioctl($s, 0x8914, $request) or die "loopback: $!"' ||
    fail "the loopback of the test's network did not come up"
  local entry=/usr/share/applications/$entry_name
  local exec_line
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [[ "$exec_line" == *" %u" ]] || fail "the entry's command takes no link: Exec=$exec_line"
  local command=${exec_line% %u}
  export HOME=/tmp/player
  mkdir -p "$HOME"
  unset DISPLAY WAYLAND_DISPLAY
  # The player's browser, which the sign-in opens: here it notes the address.
  printf '#!/bin/sh\necho "$1" >>/tmp/browser.opened\n' >/tmp/browser
  chmod +x /tmp/browser
  rm -f /tmp/browser.opened
  BROWSER=/tmp/browser "$command" >/tmp/brindlet.out 2>/tmp/brindlet.err &
  local pid=$!
  if ! wait_for_text /tmp/brindlet.out 60 "is running without windows"; then
    kill -KILL "$pid" 2>/dev/null || true
    fail "brindlet did not start without windows; it said: $(cat /tmp/brindlet.out /tmp/brindlet.err)"
  fi
  grep -qF "Brindlet $1 is running without windows" /tmp/brindlet.out ||
    fail "brindlet names another version: $(cat /tmp/brindlet.out)"

  # The desktop's opener hands the link to a second start by the entry's
  # command, which gives it to the running program and ends; the program
  # then starts a sign-in in the browser. xdg-open asks its table of link
  # handlers only on a desktop: DISPLAY names one (no server answers it, so
  # the second start runs without windows too, as it hands over).
  DISPLAY=:99 timeout 30 xdg-open brindlet://account || fail "xdg-open brindlet://account failed (status $?)"
  wait_for_text /tmp/browser.opened 30 "/oauth/authorize?" ||
    fail "the link reached no running brindlet: no sign-in was opened; it said: $(cat /tmp/brindlet.err)"
  kill -0 "$pid" 2>/dev/null || fail "brindlet ended when the link came: $(cat /tmp/brindlet.err)"

  kill -TERM "$pid"
  # A program that missed the signal would be waited for forever: past 30 s
  # it is killed, and ends with 137.
  (sleep 30 && kill -KILL "$pid" 2>/dev/null) &
  local watchdog=$!
  local status=0
  wait "$pid" || status=$?
  kill "$watchdog" 2>/dev/null || true
  [[ $status -eq 0 ]] || fail "brindlet ended with status $status on SIGTERM: $(cat /tmp/brindlet.err)"
  echo "brindlet started by its entry's command without a display, opened the sign-in for a brindlet:// link" \
    "and quit on SIGTERM"
}

inside() {
  local package=$1 version=$2
  export DEBIAN_FRONTEND=noninteractive
  # The downloads land in this machine's cache folder, which apt's own
  # user of the root cannot write.
  echo 'APT::Sandbox::User "root";' >/etc/apt/apt.conf.d/90root-downloads
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends desktop-file-utils >/dev/null
  apt-get install -y -qq --no-install-recommends "$package" >/dev/null || fail "apt-get install $package failed"
  [[ "$(dpkg-query -W -f='${Status}' brindlet)" == "install ok installed" ]] || fail "brindlet is not installed"
  [[ -x /usr/bin/brindlet ]] || fail "no /usr/bin/brindlet"

  local entry=/usr/share/applications/$entry_name
  desktop-file-validate "$entry" || fail "desktop-file-validate refused $entry"
  update-desktop-database /usr/share/applications
  local handler
  handler=$(xdg-mime query default x-scheme-handler/brindlet)
  [[ "$handler" == "$entry_name" ]] || fail "the handler of brindlet:// links is '$handler', not $entry_name"
  echo "the entry is valid and handles brindlet:// links"

  unshare --net bash "$0" --run-program "$version"

  dpkg -L brindlet >/tmp/brindlet.files
  apt-get purge -y -qq brindlet >/dev/null || fail "apt-get purge brindlet failed"
  local left=()
  while IFS= read -r path; do
    [[ -e "$path" || -L "$path" ]] || continue
    # A folder stays while other packages own it or put files in it.
    if [[ -d "$path" && ! -L "$path" ]]; then
      dpkg-query -S "$path" >/dev/null 2>&1 && continue
      [[ -n "$(ls -A "$path")" ]] && continue
    fi
    left+=("$path")
  done </tmp/brindlet.files
  [[ ${#left[@]} -eq 0 ]] || fail "removing the package left: ${left[*]}"
  # The desktop's link table, made anew on removal, no longer names it.
  if grep -rqF "$entry_name" /usr/share/applications 2>/dev/null; then
    fail "the desktop still names $entry_name after removal: $(grep -rlF "$entry_name" /usr/share/applications)"
  fi
  echo "removal left none of the package's $(wc -l </tmp/brindlet.files) paths"
}

case "${1:-}" in
  --inside) inside "$2" "$3"; exit ;;
  --run-program) run_program "$2"; exit ;;
esac

# --- On this machine ---------------------------------------------------------

cd "$(dirname "$0")/.."
skip() {
  echo "package test: skipped: $*"
  exit "$skipped"
}

[[ $(id -u) -eq 0 ]] || skip "making a Debian root and installing into it needs root"

started=$SECONDS
build_log=$(mktemp)
if ! bash tools/package.sh >"$build_log" 2>&1; then
  tail -n 40 "$build_log" >&2
  rm -f "$build_log"
  fail "tools/package.sh failed"
fi
package=$(tail -n 1 "$build_log")
rm -f "$build_log"
version=$(sed -n 's/^project(brindlet VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
echo "built $package in $((SECONDS - started)) s"

# lintian: no error and no warning. (It also notes that running it as root
# is not recommended: left out.)
lintian_status=0
lintian_out=$(lintian --fail-on error,warning "$package" 2>&1) || lintian_status=$?
lintian_out=$(grep -v "running with root privileges" <<<"$lintian_out" || true)
[[ $lintian_status -eq 0 ]] || fail "lintian: $lintian_out"
[[ -z "$lintian_out" ]] || echo "$lintian_out"

unpacked=$(mktemp -d)
dpkg-deb -x "$package" "$unpacked"
appstreamcli validate --no-net --pedantic "$unpacked/usr/share/metainfo/app.brindlet.metainfo.xml" ||
  { rm -rf "$unpacked"; fail "appstreamcli refused the AppStream data"; }
rm -rf "$unpacked"

# This machine's release and the mirrors its apt reads (the main archive
# first), as apt itself reports them.
. /etc/os-release
release=${VERSION_CODENAME:?no release code name in /etc/os-release}
mapfile -t sources < <(apt-get indextargets --format '$(SITE) $(RELEASE) $(COMPONENT)' 'Identifier: Packages' |
  awk 'NF == 3' | sort -u)
mirror=""
for source in "${sources[@]}"; do
  read -r site suite _ <<<"$source"
  [[ "$suite" == "$release" ]] && { mirror=$site; break; }
done
[[ -n "$mirror" ]] || skip "apt reads no mirror of $release"
probe=$(mktemp)
if ! /usr/lib/apt/apt-helper download-file "$mirror/dists/$release/Release" "$probe" >/dev/null 2>&1; then
  rm -f "$probe"
  skip "the package mirror $mirror does not answer"
fi
rm -f "$probe"

cache="${XDG_CACHE_HOME:-$HOME/.cache}/brindlet/package-test"
mkdir -p "$cache/debootstrap" "$cache/archives/partial"
root=$(mktemp -d "${TMPDIR:-/tmp}/brindlet-root.XXXXXX")
cleanup() {
  # Every mount was made in a mount namespace of its own, gone with it; a
  # root that still shows one is left alone rather than removed through it.
  if findmnt -rn -o TARGET | grep -qF "$root"; then
    echo "package test: $root still has mounts; left in place" >&2
  else
    rm -rf "$root"
  fi
}
trap cleanup EXIT

step=$SECONDS
unshare --mount debootstrap --variant=minbase --cache-dir="$cache/debootstrap" "$release" "$root" "$mirror" \
  >"$root.debootstrap.log" 2>&1 || { tail -n 20 "$root.debootstrap.log" >&2; rm -f "$root.debootstrap.log"; \
  fail "debootstrap of $release from $mirror failed"; }
rm -f "$root.debootstrap.log"
echo "made a minimal $release root in $((SECONDS - step)) s"

# The root reads the same suites as this machine (the program's libraries
# may come from the updates or the security suite), with this machine's
# checks of their dates.
: >"$root/etc/apt/sources.list"
declare -A suites=()
for source in "${sources[@]}"; do
  read -r site suite component <<<"$source"
  suites["$site $suite"]+=" $component"
done
for key in "${!suites[@]}"; do
  echo "deb $key${suites[$key]}" >>"$root/etc/apt/sources.list"
done
apt-config dump --format '%f "%v";%n' Acquire::Check-Valid-Until Acquire::Check-Date \
  >"$root/etc/apt/apt.conf.d/90this-machine"
cp "$package" "$root/tmp/"
cp tools/test-package.sh "$root/tmp/test-package.sh"

# A process namespace of its own, so that nothing the program started
# outlives the test, and a clean environment, as a fresh session has; the
# downloaded packages go to the cache.
step=$SECONDS
unshare --mount --pid --fork --mount-proc="$root/proc" bash -c '
  set -e
  mount --rbind /dev "$1/dev"
  mount --bind "$2" "$1/var/cache/apt/archives"
  exec env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    chroot "$1" bash /tmp/test-package.sh --inside "/tmp/$3" "$4"
' _ "$root" "$cache/archives" "$(basename "$package")" "$version" || fail "the install test in the Debian root failed"
echo "installed, ran and removed the package in the Debian root in $((SECONDS - step)) s"
echo "package test: passed in $((SECONDS - started)) s"
