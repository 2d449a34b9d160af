#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. Quiet and quick
# when everything is already there; needs root (or sudo) when something is missing.
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config
  nlohmann-json3-dev libcurl4-openssl-dev zlib1g-dev ca-certificates
  libx11-dev libxcb1-dev libxext-dev libxtst-dev libxfixes-dev libxss-dev libxcomposite-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libayatana-appindicator3-dev libglib2.0-dev
  libbrotli-dev libssl-dev libicu-dev libpulse-dev libpugixml-dev libsodium-dev
  # The desktop's secret store, where the account's sign-in is kept.
  libsecret-1-dev
  # The Debian package (tools/package.sh): its icons drawn from the logo,
  # Debian's build flags and the library dependencies read off the program.
  librsvg2-bin dpkg-dev file
)
# What the program needs at run time beyond the libraries: the fonts that
# Korean and Chinese page text falls back to, and the SVG reader that draws
# its icon (only recommended by GTK, so left out without recommends).
runtime_packages=(fonts-noto-cjk librsvg2-common)
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev openssl
  # The compiler of the thread-safety check, and the reader of its list of
  # compile commands.
  clang jq
  # The C++ formatter the test command checks the sources with.
  clang-format
  xvfb openbox dbus xdotool x11-utils libglib2.0-bin pulseaudio gtk-update-icon-cache
  # A compositing manager, and a Wayland desktop with XWayland, for the
  # window tests.
  xcompmgr weston xwayland
  # A secret store of its own for the tests of the stored sign-in.
  gnome-keyring
  # Signs the stand-in releases of the self-update tests.
  minisign
  # libFuzzer and the sanitizers' runtimes for clang (the fuzz targets,
  # tools/fuzz.sh), and the compiler cache that keeps their build short.
  libclang-rt-dev ccache
  # The Debian package's test: a fresh Debian root to install it in, and
  # the checks of the package, its desktop entry and its AppStream data.
  debootstrap lintian desktop-file-utils appstream
)
# The browser that the page tests drive.
test_packages+=(chromium)

want=("${build_packages[@]}" "${runtime_packages[@]}")
if [[ "${1:-}" == "--tests" ]]; then
  want+=("${test_packages[@]}")
fi

missing=()
for p in "${want[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
