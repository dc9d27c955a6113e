#!/usr/bin/env bash
# Plays our demo in Debian's retroarch with our core, under a private Xvfb,
# and checks the screenshot retroarch takes after the last frame against the
# picture the machine draws by itself at that frame.
# Usage: retroarch_e2e.sh RETROARCH CORE INFO SHOT_CHECK CARTRIDGE
set -u
RETROARCH=$1
CORE=$2
INFO=$3
SHOT_CHECK=$4
CART=$5
FRAMES=300

WORK=$(mktemp -d /tmp/zeb_retroarch.XXXXXX)
XVFB_PID=
cleanup() {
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
    for f in ra.err xvfb.log; do
        [ -s "$WORK/$f" ] && { echo "--- $f"; tail -n 40 "$WORK/$f"; }
    done
    exit 1
}

# The frontend sees our core and our info file and nothing else.
mkdir -p "$WORK/cores" "$WORK/home" "$WORK/saves" "$WORK/states" "$WORK/system"
cp "$CORE" "$INFO" "$WORK/cores/" || fail "cannot copy the core and its info file"
cat > "$WORK/retroarch.cfg" <<CFG
video_driver = "sdl2"
audio_driver = "null"
input_driver = "null"
input_joypad_driver = "null"
menu_driver = "rgui"
video_gpu_screenshot = "false"
video_vsync = "false"
video_fullscreen = "false"
pause_nonactive = "false"
config_save_on_exit = "false"
network_cmd_enable = "false"
menu_show_online_updater = "false"
history_list_enable = "false"
libretro_directory = "$WORK/cores"
libretro_info_path = "$WORK/cores"
savefile_directory = "$WORK/saves"
savestate_directory = "$WORK/states"
system_directory = "$WORK/system"
log_verbosity = "true"
CFG

Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$WORK/display" >"$WORK/xvfb.log" 2>&1 &
XVFB_PID=$!
for _ in $(seq 300); do
    grep -q '^[0-9][0-9]*$' "$WORK/display" 2>/dev/null && break
    sleep 0.2
done
grep -q '^[0-9][0-9]*$' "$WORK/display" || fail "Xvfb did not report a display"

# HOME keeps what retroarch writes for itself (option files, run logs) in here.
(cd "$WORK" && HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" DISPLAY=":$(cat "$WORK/display")" \
    timeout 240 "$RETROARCH" --config "$WORK/retroarch.cfg" -L "$WORK/cores/$(basename "$CORE")" \
    --max-frames "$FRAMES" --max-frames-ss --max-frames-ss-path "$WORK/shot.png" "$CART" \
    >"$WORK/ra.out" 2>"$WORK/ra.err")
status=$?
[ "$status" -eq 0 ] || fail "retroarch exited with status $status"
grep -q 'zebwin' "$WORK/ra.err" || fail "retroarch's log does not mention our core"
[ -s "$WORK/shot.png" ] || fail "no screenshot"
"$SHOT_CHECK" "$WORK/shot.png" "$CART" "$FRAMES" || fail "the screenshot is not the demo's frame $FRAMES"
echo "PASS: retroarch played $FRAMES frames of $(basename "$CART") with our core"
