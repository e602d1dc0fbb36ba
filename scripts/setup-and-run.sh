#!/usr/bin/env bash
# Installs what the build needs, builds Velmora into build/ and shows the
# bundled example breadboard with velmora-run.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$(pwd)"
# shellcheck source=scripts/common.sh
source scripts/common.sh

packages=(cmake g++ make git python3 libgtest-dev libgmock-dev libbenchmark-dev)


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

echo "== velmora-run info examples/network.bb"
build/src/velmora-run info examples/network.bb
