#!/usr/bin/env bash
# Builds the Debian package build/package/brindlet_<version>_amd64.deb: a
# Release build of its own in build/package, with Debian's hardening flags
# and the self-update on, packed by CPack.
#   bash tools/package.sh
# BRINDLET_UPDATE_URL and BRINDLET_UPDATE_KEY, when set, give the updater its
# release address and signing key.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-deps.sh

# Debian's build flags: stack protector, fortified calls, read-only
# relocations bound at start; the source folder is left out of the
# debugging paths.
cflags=$(dpkg-buildflags --get CXXFLAGS)
cppflags=$(dpkg-buildflags --get CPPFLAGS)
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"
updater=(-DBRINDLET_UPDATER=ON)
[[ -n "${BRINDLET_UPDATE_URL:-}" ]] && updater+=("-DBRINDLET_UPDATE_URL=$BRINDLET_UPDATE_URL")
[[ -n "${BRINDLET_UPDATE_KEY:-}" ]] && updater+=("-DBRINDLET_UPDATE_KEY=$BRINDLET_UPDATE_KEY")

cmake -S . -B build/package -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLET_TESTS=OFF -DBRINDLET_BENCHMARKS=OFF \
  -DBRINDLET_PACKAGE=ON -DCMAKE_INSTALL_PREFIX=/usr "${updater[@]}" \
  "-DCMAKE_CXX_FLAGS=$cppflags $cflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" >/dev/null
cmake --build build/package -j "${BRINDLET_JOBS:-$(nproc)}"
# An earlier package of another version would stay beside the new one.
rm -f build/package/brindlet_*.deb
(cd build/package && cpack -G DEB >/dev/null)
version=$(sed -n 's/^project(brindlet VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
package="build/package/brindlet_${version}_$(dpkg --print-architecture).deb"
[[ -f "$package" ]] || { echo "cpack made no $package" >&2; exit 1; }
echo "$package"
