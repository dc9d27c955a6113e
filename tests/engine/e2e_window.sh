#!/usr/bin/env bash
# Runs zebwin in a real SDL window on a private Xvfb display and checks it
# from outside: title, client area and position, a key reaching Input, and
# a clean exit when the window is closed. Also checks the no-display error.
# Usage: e2e_window.sh ZEBWIN CLOSE_HELPER [extra zebwin arguments...]
set -u
ZEBWIN=$1
CLOSE_HELPER=$2
shift 2
EXTRA=("$@")

WORK=$(mktemp -d /tmp/zeb_e2e.XXXXXX)
XVFB_PID=
APP_PID=

cleanup() {
    if [ -n "$APP_PID" ] && kill -0 "$APP_PID" 2>/dev/null; then
        kill "$APP_PID" 2>/dev/null
        wait "$APP_PID" 2>/dev/null
    fi
    if [ -n "$XVFB_PID" ] && kill -0 "$XVFB_PID" 2>/dev/null; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
    rm -rf "$WORK"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "FAIL: $*"
    for f in app.out app.err xvfb.log; do
        [ -s "$WORK/$f" ] && { echo "--- $f"; cat "$WORK/$f"; }
    done
    exit 1
}

# Polls a command until it succeeds or the timeout (seconds) runs out.
wait_for() {
    local timeout=$1
    shift
    local deadline=$((SECONDS + timeout))
    while ((SECONDS < deadline)); do
        "$@" && return 0
        sleep 0.2
    done
    "$@"
}

for tool in Xvfb xdotool xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# Without a display and without --headless: one line naming --headless.
env -u DISPLAY -u WAYLAND_DISPLAY "$ZEBWIN" "${EXTRA[@]}" >"$WORK/nodisplay.out" 2>"$WORK/nodisplay.err"
status=$?
[ "$status" -ne 0 ] || fail "no display: exit status 0"
[ "$(wc -l <"$WORK/nodisplay.err")" -eq 1 ] || fail "no display: expected one line, got: $(cat "$WORK/nodisplay.err")"
grep -q -- "--headless" "$WORK/nodisplay.err" || fail "no display: the line does not name --headless"

# A free display number: Xvfb picks one itself, taking its socket before it
# reports the number (-displayfd), so parallel runs cannot share one.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
display_reported() { grep -q '^[0-9][0-9]*$' "$WORK/display" 2>/dev/null; }
wait_for 60 display_reported || fail "Xvfb did not report a display"
n=$(cat "$WORK/display")
ours() {
    kill -0 "$XVFB_PID" 2>/dev/null && DISPLAY=":$n" xwininfo -root >/dev/null 2>&1
}
wait_for 60 ours || XVFB_PID_FAILED=1
[ -z "${XVFB_PID_FAILED:-}" ] || fail "Xvfb on display :$n did not come up"
export DISPLAY=":$n"

"$ZEBWIN" --trace "${EXTRA[@]}" >"$WORK/app.out" 2>"$WORK/app.err" &
APP_PID=$!

find_window() { xdotool search --name '^zebwin$' 2>/dev/null | head -n 1; }
window_found() { [ -n "$(find_window)" ]; }
wait_for 60 window_found || fail "no window titled zebwin appeared"
WID=$(find_window)
wait_for 60 grep -q "zebwin: started" "$WORK/app.out" || fail "the application did not start"

# Client area: 320 x 240 with its top-left corner at (400, 300).
geometry() {
    local info
    info=$(xwininfo -id "$WID") || return 1
    echo "$info" | grep -q "Absolute upper-left X:  400$" &&
        echo "$info" | grep -q "Absolute upper-left Y:  300$" &&
        echo "$info" | grep -q "Width: 320$" &&
        echo "$info" | grep -q "Height: 240$"
}
wait_for 30 geometry || fail "window geometry: $(xwininfo -id "$WID" | grep -E 'Absolute|Width|Height' | tr -s ' ')"

# A key pressed in the window reaches Input: Q is unlisted, so KEY_OK (9),
# fresh press state 3. Focus and key again if the first try got lost.
key_seen() { grep -q "zebwin: key down vk=81 code=9 state=3" "$WORK/app.out"; }
for attempt in 1 2 3 4 5 6; do
    xdotool windowfocus --sync "$WID" >/dev/null 2>&1
    xdotool key --delay 50 q >/dev/null 2>&1
    wait_for 10 key_seen && break
done
key_seen || fail "the key press did not reach Input"
wait_for 30 grep -q "zebwin: key up vk=81 code=9 state=8" "$WORK/app.out" || fail "the key release did not reach Input"

# Closing the window ends the program: Pause, destruction, exit code 0.
"$CLOSE_HELPER" "$WID" || fail "could not send the close request"
exited() { ! kill -0 "$APP_PID" 2>/dev/null; }
wait_for 60 exited || fail "the program did not end after the close"
wait "$APP_PID"
status=$?
APP_PID=
[ "$status" -eq 0 ] || fail "exit status $status after closing the window"
order=$(grep -E "zebwin: (window destroyed|pause|destroyed|exit)" "$WORK/app.out" | tr '\n' '|')
[ "$order" = "zebwin: window destroyed|zebwin: pause|zebwin: destroyed|zebwin: exit 0|" ] ||
    fail "shutdown order: $order"
echo "PASS: window, key and close checked on display $DISPLAY"
