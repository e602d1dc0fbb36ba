#!/usr/bin/env bash
# Installs what the build needs, builds Velmora into build/ and opens the
# bundled example breadboard in the desktop program velmora. Without a display
# it prints the breadboard with velmora-run instead.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$(pwd)"
# shellcheck source=scripts/common.sh
source scripts/common.sh

packages=(cmake g++ make git python3 libgtest-dev libgmock-dev libbenchmark-dev libhwy-dev libcli11-dev
          qt6-base-dev qt6-svg-dev fonts-dejavu-core xdg-utils)


# A build directory configured from another checkout cannot be reused.
drop_stale_build() {
    local dir="$1" cache="$1/CMakeCache.txt" home
    [ -f "$cache" ] || return 0
    home="$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$cache")"
    if [ "$home" != "$root" ]; then
        echo "== $dir was configured for $home; starting it afresh"
        rm -rf "$dir"
    fi
}

install_packages "${packages[@]}"

echo "== configuring and building (RelWithDebInfo) in build/"
drop_stale_build build
CC="${CC:-gcc}" CXX="${CXX:-g++}" cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "== no display (\$DISPLAY and \$WAYLAND_DISPLAY are unset); showing the breadboard as text"
    echo "== velmora-run info examples/feedforward.bb"
    build/src/velmora-run info examples/feedforward.bb
    exit 0
fi
echo "== velmora examples/feedforward.bb"
exec build/src/velmora examples/feedforward.bb
