#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# End-to-end run of the real program in a real X server, driven by real key and mouse input:
# connect to the simulated controller, read back, nudge a box, write, calibrate, refuse a second
# copy, close through the close question, and start despite options it does not understand.
set -euo pipefail
config=$1 sim=$2 close_window=$3
source "$(dirname "$0")/../../scripts/lib/scratch.sh"

fail() {
    {
        echo "FAIL: $*"
        for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done
        echo "--- windows"
        for id in $(xdotool search --name . 2>/dev/null); do
            echo "$id $(xdotool getwindowname "$id" 2>/dev/null)"
        done
        echo "--- processes"
        for pid in "${pids[@]}"; do
            echo "$pid $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null) $(grep State "/proc/$pid/status" 2>/dev/null)"
        done
    } >&2
    exit 1
}

# Polls until `file` has a line matching `pattern`, for at most `seconds`.
wait_for_line() {
    local file=$1 pattern=$2 seconds=$3
    local deadline=$((SECONDS + seconds))
    until grep -qE "$pattern" "$file" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "no line matching '$pattern' in $file after ${seconds}s"
        sleep 0.05
    done
}

# Focuses the visible window of process `pid` named `name` and types `keys` into it until it has
# ended, then leaves its exit status in $exit_status. Qt may replace a dialog's native window just
# after mapping it, so this retries.
answer_until_exit() {
    local name=$1 pid=$2 seconds=$3
    shift 3
    local deadline=$((SECONDS + seconds)) id
    while kill -0 "$pid" 2>/dev/null; do
        [ $SECONDS -lt $deadline ] || fail "process $pid still runs after answering '$name'"
        id=$(xdotool search --all --onlyvisible --pid "$pid" --name "$name" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ] && xdotool windowfocus --sync "$id" 2>/dev/null; then
            xdotool key "$@" 2>/dev/null || true
        fi
        sleep 0.2
    done
    exit_status=0
    wait "$pid" || exit_status=$?
}

# Prints the id of the first visible window that matches xdotool search criteria.
wait_for_window() {
    local seconds=$1
    shift
    local deadline=$((SECONDS + seconds)) id
    until id=$(xdotool search --all --onlyvisible "$@" 2>/dev/null | head -n 1) && [ -n "$id" ]; do
        [ $SECONDS -lt $deadline ] || fail "no window matching '$*' after ${seconds}s"
        sleep 0.05
    done
    echo "$id"
}

# Waits until `file` is not empty, for at most `seconds`; `what` names it in the failure.
wait_for_file() {
    local file=$1 seconds=$2 what=$3
    local deadline=$((SECONDS + seconds))
    until [ -s "$file" ]; do
        [ $SECONDS -lt $deadline ] || fail "$what did not start"
        sleep 0.05
    done
}

# --help and --version answer without any display.
for option in --help --version; do
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$config" "$option" 2>&1) ||
        fail "gimbal-config $option without a display ended with $?: $output"
    grep -q 'gimbal-config' <<<"$output" || fail "gimbal-config $option printed: $output"
done

# A private X server on the first free display number.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for_file "$work/display" 20 Xvfb
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM
# No session bus here: without one, libdbus would try to autolaunch a bus through the X server
# and Qt's accessibility bridge can wait on that for many seconds.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session-bus
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$sim" --log "$work/sim.log" --ack-delay 200 >"$work/sim.out" &
pids+=($!)
wait_for_file "$work/sim.out" 10 gimbal-sim
device=$(head -n 1 "$work/sim.out")

"$config" --port "$device" --log-traffic "$work/traffic.log" 2>"$work/config-stderr.log" &
config_pid=$!
pids+=($config_pid)
window=$(wait_for_window 20 --pid "$config_pid" --name '^GUI-1\.4$')
xdotool windowfocus --sync "$window"

# The window's size follows the desktop's font, so its widgets are reached with the keyboard, in
# the window's focus order. The Roll P box has the focus when the window first becomes active.
press() { xdotool key --delay 40 "$@"; }
press_times() {
    local key=$1 count=$2 keys=()
    for ((i = 0; i < count; i++)); do keys+=("$key"); done
    press "${keys[@]}"
}
press_times Tab 13 # past the twelve PID and RC boxes and the port list: Connect
press space

wait_for_line "$work/sim.log" 'RX TSM' 15
# The report has been applied once the window has read it; key presses come after that.
wait_for_line "$work/traffic.log" 'RX "20000 290 ' 5
# Connect went grey while connected and passed the focus on to Disconnect; past Calibrate, Read,
# Write and the three Advanced boxes lies the Roll P box, which the read-back set to 18.
press_times Tab 7
press Up
wait_for_line "$work/sim.log" 'RX vmp gyroRollKp' 5
grep -q 'RX vmp gyroRollKp 19000$' "$work/sim.log" || fail "the nudge did not start from the read-back value"

press_times shift+Tab 4 # back over the Advanced boxes: Write
press space
wait_for_line "$work/sim.log" 'RX VMW$' 5

press_times shift+Tab 2 # Calibrate
press space
wait_for_line "$work/sim.log" 'RX VMC$' 10
wait_for_line "$work/traffic.log" 'RX "VMC\\r\\n"' 5

# A second copy in the same session shows the refusal box, whatever its options; Enter ends it
# with 0.
"$config" --no-such-option 2>"$work/second-stderr.log" &
second_pid=$!
pids+=($second_pid)
wait_for_window 60 --pid "$second_pid" --name '^重复打开$' >/dev/null
answer_until_exit '^重复打开$' "$second_pid" 20 Return
[ "$exit_status" -eq 0 ] || fail "the refused second copy ended with $exit_status"

# Close request, then Exit in the close question.
"$close_window" "$window"
wait_for_window 20 --pid "$config_pid" --name '^GUI Closed$' >/dev/null
# Focus starts on Cancel, the default; Tab moves to Exit.
answer_until_exit '^GUI Closed$' "$config_pid" 20 Tab space
[ "$exit_status" -eq 0 ] || fail "gimbal-config ended with $exit_status"
echo "smoke test passed"

# Options a launcher might pass that the program does not understand: one warning each, and the
# window starts all the same (without the log it could not open).
"$config" --frobnicate stray-argument --log-traffic "$work/no/such/dir/traffic.log" \
    2>"$work/odd-options-stderr.log" &
odd_pid=$!
pids+=($odd_pid)
odd_window=$(wait_for_window 20 --pid "$odd_pid" --name '^GUI-1\.4$')
[ "$(grep -c 'gimbal-config: ' "$work/odd-options-stderr.log")" -eq 3 ] ||
    fail "expected three warnings for three odd options"
"$close_window" "$odd_window"
wait_for_window 20 --pid "$odd_pid" --name '^GUI Closed$' >/dev/null
answer_until_exit '^GUI Closed$' "$odd_pid" 20 Tab space
[ "$exit_status" -eq 0 ] || fail "gimbal-config with odd options ended with $exit_status"
