#!/usr/bin/env bash
# End to end: velmora on a virtual X display, driven with real X mouse and key
# events. It opens the example breadboard, copies and pastes a component,
# moves the copy, cables it, saves through the Save As dialog and quits; the
# saved file is read with velmora-run info and opened again.
#   velmora_e2e.sh VELMORA VELMORA_RUN SCREEN_PROBE SOURCE_DIR OUT_DIR
set -euo pipefail

velmora="$1" velmora_run="$2" probe="$3" source_dir="$4" out="$5"

rm -rf "$out"
mkdir -p "$out/config" "$out/tmp"
work="$out/network.bb"
saved="$out/saved.bb"
cp "$source_dir/examples/network.bb" "$work"

xvfb_pid="" app_pid=""
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT

fail() {
    echo "velmora_e2e: $*" >&2
    [ -f "$out/velmora.log" ] && tail -n 40 "$out/velmora.log" >&2
    exit 1
}

# A display of our own: the server picks a free number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$out/display" ] && break
    sleep 0.1
done
[ -s "$out/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$out/display")"
export QT_QPA_PLATFORM=xcb QT_QPA_PLATFORMTHEME= XDG_RUNTIME_DIR="$out/runtime"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export VELMORA_CONFIG_DIR="$out/config" VELMORA_TEMP_DIR="$out/tmp"
# In a sanitizer build, leaks of the system libraries are not the program's.
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}suppressions=$source_dir/tests/e2e/lsan.supp"

# wait_for SECONDS COMMAND...: runs the command until it succeeds.
wait_for() {
    local seconds="$1"
    shift
    local end=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# main_window TITLE: the id of the visible window with that title.
main_window() {
    timeout 30 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1
}

# The sign-on window goes at a click. Other windows of the program (the
# Inspector, which a file may open) are moved below the main window, as a
# person would move them off the breadboard; there is no window manager.
clear_breadboard() {
    local wid WIDTH HEIGHT X Y SCREEN
    for wid in $(xdotool search --onlyvisible --pid "$app_pid" 2>/dev/null); do
        [ "$wid" = "$window" ] && continue
        eval "$(xdotool getwindowgeometry --shell "$wid")"
        if [ "$WIDTH" = 499 ] && [ "$HEIGHT" = 425 ]; then
            xdotool mousemove --sync $((X + 20)) $((Y + 20)) click 1
            wait_for 10 bash -c "! xdotool search --onlyvisible --pid $app_pid | grep -qx $wid" ||
                fail "the sign-on window did not go"
        else
            xdotool windowmove --sync "$wid" 0 780
        fi
    done
}

# start FILE TITLE X Y: velmora on FILE, its window, and the screen position of
# the breadboard's corner, once the component at (X, Y) is drawn.
start() {
    "$velmora" "$1" >>"$out/velmora.log" 2>&1 &
    app_pid=$!
    window="$(main_window "$2")" && [ -n "$window" ] || fail "no window titled '$2'"
    clear_breadboard
    xdotool windowfocus --sync "$window"
    local end=$((SECONDS + 20))
    until read -r ox oy < <("$probe" canvas 2>/dev/null) && is_drawn "$3" "$4"; do
        [ "$SECONDS" -lt "$end" ] || fail "the breadboard is not drawn"
        sleep 0.2
    done
}

# Breadboard units are screen pixels from the canvas's corner (not scrolled).
click() { xdotool mousemove --sync $((ox + $1)) $((oy + $2)) click "${3:-1}"; sleep 0.2; }
key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
drag() {
    xdotool mousemove --sync $((ox + $1)) $((oy + $2)) mousedown 1
    xdotool mousemove --sync $((ox + ($1 + $3) / 2)) $((oy + ($2 + $4) / 2))
    xdotool mousemove --sync $((ox + $3)) $((oy + $4)) mouseup 1
    sleep 0.2
}
is_drawn() { [ "$("$probe" pixel $((ox + $1)) $((oy + $2)))" != "#ffffff" ]; }

quit() {
    xdotool windowfocus --sync "$window"
    key alt+f
    key x
    wait_for 20 bash -c "! kill -0 $app_pid" || fail "velmora did not quit"
    wait "$app_pid" || fail "velmora exited with status $?"
    app_pid=""
}

# --- Build: the second component (icon 300..332 x 468..500) is copied, pasted
# (the paste slides 80 up and left), moved 200 right and 100 up, and cabled
# from the original's free output.
start "$work" "network.bb - Velmora" 316 484
click 316 484
key ctrl+c
key ctrl+v
wait_for 10 is_drawn 236 404 || fail "the pasted copy is not shown"
drag 236 404 436 304
wait_for 10 is_drawn 436 304 || fail "the moved copy is not shown"
click 316 484
click 436 304 3

key alt+f
key a
dialog="$(timeout 20 xdotool search --sync --onlyvisible --name '^Save As$' | head -n 1)" ||
    fail "no Save As dialog"
xdotool windowfocus --sync "$dialog"
key ctrl+a
xdotool type --delay 20 "$saved"
key Return
main_window "saved.bb - Velmora" >/dev/null || fail "the title does not name the saved file"
"$probe" grab "$window" "$out/main-window.png" || fail "no screenshot"
quit

# --- What was saved.
"$velmora_run" info "$saved" >"$out/info.txt" || fail "velmora-run cannot read $saved"
cat "$out/info.txt"
[ "$(grep -c '^  NSoma ' "$out/info.txt")" = 3 ] || fail "not three components of their own"
grep -Eq '^  NSoma magic=5 .* fan-in=1 fan-out=1 ' "$out/info.txt" ||
    fail "the original does not feed the copy"
grep -Eq '^  NSoma magic=[0-9]+ rect=\(420, 288, .* fan-in=1 fan-out=0 ' \
    "$out/info.txt" || fail "the copy is not where it was moved, fed by the original"
cmp -s "$work" "$source_dir/examples/network.bb" || fail "the opened file was changed"

# --- Opened again, it shows what was saved, and closes without changing it.
cp "$saved" "$out/saved-first.bb"
start "$saved" "saved.bb - Velmora" 436 304
"$probe" grab "$window" "$out/reopened.png" || fail "no screenshot"
quit
cmp -s "$saved" "$out/saved-first.bb" || fail "opening and closing changed the file"
echo "velmora_e2e: passed in ${SECONDS}s"
