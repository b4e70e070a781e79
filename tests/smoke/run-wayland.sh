#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The real program as a native Wayland client, in a headless Weston: its window appears on the
# compositor's screenshot, it holds Qt's Wayland platform plugin and no X connection, and the
# close question works there. Weston's headless backend offers no synthetic input, so the
# program itself is ended with SIGTERM; the close question is answered inside a test process
# (tst_shell) that runs on the same compositor.
set -euo pipefail
config=$1 window_shot=$2 shell_test=$3
command -v weston >/dev/null && command -v weston-screenshooter >/dev/null || {
    echo "weston is not installed: skipped"
    exit 77
}
source "$(dirname "$0")/../../scripts/lib/scratch.sh"
source "$(dirname "$0")/../../scripts/lib/poll.sh"
fail() {
    echo "FAIL: $*" >&2
    for f in "$work"/*.log; do echo "--- $f" >&2; cat "$f" >&2; done
    exit 1
}

export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR" "$work/shots"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session-bus
unset DISPLAY
# The pixman renderer: the headless default draws nothing, and nothing could be screenshot.
weston --backend=headless-backend.so --use-pixman --no-config --socket=gimbal-smoke \
    --idle-time=0 --width=1024 --height=768 --debug >"$work/weston.log" 2>&1 &
pids+=($!)
wait_until 20 test -S "$XDG_RUNTIME_DIR/gimbal-smoke" || fail "weston did not start"
export WAYLAND_DISPLAY=gimbal-smoke QT_QPA_PLATFORM=wayland

"$config" --port /dev/null >"$work/config.log" 2>&1 &
config_pid=$!
pids+=($config_pid)
window_on_screen() {
    (cd "$work/shots" && rm -f ./*.png && weston-screenshooter >/dev/null 2>&1) || return 1
    shot=$(ls "$work"/shots/*.png 2>/dev/null | head -n 1)
    [ -n "$shot" ] && read -r _ _ width height < <("$window_shot" find "$shot") &&
        [ "$width" -ge 500 ] && [ "$height" -ge 150 ]
}
wait_until 30 window_on_screen || fail "no window on the compositor's screenshot"
echo "the window is on the screenshot (its face ${width} x ${height})"
[ -z "${WAYLAND_SHOT:-}" ] || "$window_shot" crop "$shot" "$WAYLAND_SHOT"
grep -q 'libqwayland' "/proc/$config_pid/maps" || fail "the program did not load Qt's Wayland plugin"
grep -q 'libqxcb' "/proc/$config_pid/maps" && fail "the program uses X"

kill -TERM "$config_pid"
wait_until 10 sh -c "! kill -0 $config_pid 2>/dev/null" || fail "the program did not end on SIGTERM"

# Without EGL: Mesa's driver, which a pixman compositor cannot use anyway, is unloaded before
# the leak check runs and leaves an allocation no suppression can name.
QT_WAYLAND_CLIENT_BUFFER_INTEGRATION=shm \
    "$shell_test" closeQuestion escapeDoesNothing >"$work/shell-test.log" 2>&1 ||
    fail "the close question failed under Wayland"
echo "wayland smoke test passed"
