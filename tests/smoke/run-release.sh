#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A connected window that is ended from outside (SIGTERM, SIGHUP, SIGINT, SIGKILL) or loses its
# Wayland compositor or X server lets go of the port and of the port's lock file, so that another
# user can open the port at once. Real signals, a real Weston and a real X server killed under
# the window, the real simulator.
set -euo pipefail
# Job control, so that programs started in the background do not start with SIGINT ignored.
set -m
config=$1 sim=$2 cli=$3
source "$(dirname "$0")/../../scripts/lib/scratch.sh"
source "$(dirname "$0")/../../scripts/lib/poll.sh"

fail() {
    {
        echo "FAIL: $*"
        for f in "$work"/*.log; do echo "--- $f"; cat "$f"; done
    } >&2
    exit 1
}

# The lock file QSerialPort keeps for the device, wherever this user's Qt put it.
lock_file_of() {
    local name=${1#/dev/}
    name=${name//\//_}
    for directory in /var/lock /run/lock /tmp /var/tmp; do
        [ -e "$directory/LCK..$name" ] && { echo "$directory/LCK..$name"; return 0; }
    done
    return 1
}

holds_lock() { # holds_lock PID: a lock file for the device names PID
    local lock
    lock=$(lock_file_of "$device") && [ "$(head -n 1 "$lock" 2>/dev/null | tr -d ' ')" = "$1" ]
}

start_xvfb() {
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" \
        2>>"$work/xvfb.log" &
    xvfb_pid=$!
    pids+=($xvfb_pid)
    wait_until 20 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=":$(cat "$work/display")"
}

# Starts the window on the simulator's port and presses Connect; leaves its pid in $window_pid.
start_connected_window() {
    "$config" --port "$device" 2>>"$work/config-stderr.log" &
    window_pid=$!
    pids+=($window_pid)
    local id
    wait_until 20 eval 'id=$(xdotool search --all --onlyvisible --pid $window_pid --name "^GUI-1\.4$" 2>/dev/null | head -n 1) && [ -n "$id" ]' ||
        fail "no window"
    xdotool windowfocus --sync "$id"
    # From the Roll P box, past the twelve PID and RC boxes and the port list: Connect.
    local keys=()
    for ((i = 0; i < 13; i++)); do keys+=(Tab); done
    xdotool key --delay 40 "${keys[@]}" space
    # Opening takes a moment; on a loaded two-core machine, with Weston between, many.
    wait_until 30 holds_lock "$window_pid" || fail "the window did not connect"
}

# The window has ended, its lock file is gone and another program (another user, when this runs
# as root) reads the controller through the port.
check_released() {
    local what=$1 expected_status=$2 status=0 reader=("${other_user[@]+"${other_user[@]}"}")
    # A killed process cannot take back the exclusive mode it set on the terminal: a pseudo-
    # terminal keeps it while its other end is open (a real adapter's ends with the last close),
    # so only root may read it again here.
    [ "${3:-}" != unclean ] || reader=()
    wait_until 20 eval '! kill -0 $window_pid 2>/dev/null' || fail "$what: the window still runs"
    wait "$window_pid" || status=$?
    if [ "$expected_status" = failure ]; then
        [ "$status" -ne 0 ] || fail "$what: the window ended with 0"
    else
        [ "$status" -eq "$expected_status" ] || fail "$what: the window ended with $status"
    fi
    wait_until 10 eval '! lock_file_of "$device" >/dev/null' ||
        fail "$what: $(lock_file_of "$device") is left"
    if [ "${3:-}" = unclean ] && [ "$(id -u)" -ne 0 ]; then
        echo "released after $what (the terminal stays exclusive: not read again)"
        return 0
    fi
    "${reader[@]}" "$cli" --port "$device" --timeout 5 read >"$work/read.out" 2>>"$work/cli.log" ||
        fail "$what: the port could not be read afterwards"
    grep -q gyroRollKp "$work/read.out" || fail "$what: no report read afterwards"
    echo "released after $what; read afterwards as $(${reader[@]+"${reader[@]}"} id -un)"
}

export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session-bus
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM

"$sim" --log "$work/sim.log" >"$work/sim.out" &
pids+=($!)
wait_until 10 test -s "$work/sim.out" || fail "gimbal-sim did not start"
device=$(head -n 1 "$work/sim.out")

# The other user's runtime folder goes in the scratch folder too.
chmod 1777 "$work"
export TMPDIR=$work
other_user=()
if [ "$(id -u)" -eq 0 ] && setpriv --reuid=nobody --regid=nogroup --clear-groups "$cli" --version >/dev/null 2>&1; then
    chmod o+rw "$device"
    other_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

start_xvfb
for signal in TERM HUP INT; do
    start_connected_window
    kill -s "$signal" "$window_pid"
    check_released "SIG$signal" $((128 + $(kill -l "$signal")))
done

# Killed, it runs none of its own code: what it started with removes the lock file.
start_connected_window
kill -KILL "$window_pid"
check_released "SIGKILL" 137 unclean

# Qt's Wayland platform ends the program with _exit(1) when the compositor goes, so none of its
# own code runs either. Weston runs as a client of the X server here, so that the keys xdotool
# sends reach the window through it.
if command -v weston >/dev/null; then
    weston --backend=x11-backend.so --use-pixman --no-config --socket=gimbal-release \
        --width=800 --height=600 --idle-time=0 >"$work/weston.log" 2>&1 &
    weston_pid=$!
    pids+=($weston_pid)
    wait_until 20 test -S "$XDG_RUNTIME_DIR/gimbal-release" || fail "weston did not start"
    wait_until 20 has_line "$work/weston.log" 'window id [0-9]+' || fail "no weston window"
    id=$(sed -n 's/.*window id \([0-9]*\).*/\1/p' "$work/weston.log" | head -n 1)
    xdotool windowfocus --sync "$id"
    # The protocol trace says when the window has the keyboard.
    WAYLAND_DISPLAY=gimbal-release QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
        "$config" --port "$device" 2>"$work/wayland-trace.txt" &
    window_pid=$!
    pids+=($window_pid)
    # (libwayland writes "wl_keyboard@12.enter", from 1.23 on "wl_keyboard#12.enter".)
    wait_until 20 grep -qE 'wl_keyboard[@#][0-9]+\.enter' "$work/wayland-trace.txt" ||
        fail "the window on Weston never had the keyboard: $(tail -n 20 "$work/wayland-trace.txt")"
    keys=()
    for ((i = 0; i < 13; i++)); do keys+=(Tab); done
    xdotool key --delay 40 "${keys[@]}" space
    wait_until 30 holds_lock "$window_pid" || fail "the window on Weston did not connect"
    kill -KILL "$weston_pid"
    # Qt 6.4 ends with 1; which status a newer Qt picks is its own affair.
    check_released "a lost Wayland compositor" failure unclean
else
    echo "weston is not installed: the lost compositor is not tried"
fi

# Qt's X11 platform ends the program with status 1 when the connection to the display breaks.
start_connected_window
kill -KILL "$xvfb_pid"
check_released "a lost display" 1
echo "the window released the port in every case"
