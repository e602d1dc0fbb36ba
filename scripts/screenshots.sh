#!/usr/bin/env bash
# Makes the README's screenshots: velmora on the example breadboard, on a
# virtual X display of 1280 x 1024 and of 800 x 600, each with fresh settings
# (so the template for that screen lays the bars out), its main window saved
# as docs/screenshot-WIDTHxHEIGHT.png.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
root="$(pwd)"
# shellcheck source=scripts/common.sh
source scripts/common.sh
install_packages cmake g++ make qt6-base-dev qt6-svg-dev libgtest-dev fonts-dejavu-core \
    xvfb xdotool
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target velmora screen_probe
velmora="$root/build/src/velmora"
probe="$(find "$root/build/tests" -name screen_probe -type f -perm -u+x | head -n 1)"
[ -x "$probe" ] || { echo "screenshots: screen_probe was not built" >&2; exit 1; }
mkdir -p docs

work="$(mktemp -d)"
xvfb_pid="" app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

shoot() {
    local size="$1" run="$work/$1"
    mkdir -p "$run/config" "$run/tmp"
    mkdir -m 0700 "$run/runtime"
    Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$run/display" 2>"$run/xvfb.log" &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$run/display" ] && break
        sleep 0.1
    done
    DISPLAY=":$(head -n 1 "$run/display")" QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= \
        XDG_RUNTIME_DIR="$run/runtime" VELMORA_CONFIG_DIR="$run/config" \
        VELMORA_TEMP_DIR="$run/tmp" "$velmora" "$root/examples/feedforward.bb" \
        >"$run/velmora.log" 2>&1 &
    app_pid=$!
    export DISPLAY=":$(head -n 1 "$run/display")"
    local window
    window="$(timeout 30 xdotool search --sync --onlyvisible --name '^feedforward.bb - Velmora$' |
        head -n 1)"
    # The sign-on window goes by itself after five seconds.
    sleep 7
    "$probe" grab "$window" "docs/screenshot-$size.png"
    kill "$app_pid" && wait "$app_pid" 2>/dev/null || true
    kill "$xvfb_pid" && wait "$xvfb_pid" 2>/dev/null || true
    app_pid="" xvfb_pid=""
    echo "docs/screenshot-$size.png"
}

shoot 1280x1024
shoot 800x600
