#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs inside the guest, from the host's share (/mnt/share): installs the package under test
# and checks the window and gimbal-cli against the adapter the host plugs in and pulls out.
# One PASS/FAIL line per check goes to results.txt; "done" is written last.
set -uo pipefail
share=/mnt/share
source "$share/poll.sh"
results=$share/results.txt
work=$(mktemp -d)
request_number=0
: >"$results"
exec >>"$share/guest-output.log" 2>&1

note() { echo "$*" | tee -a "$results" >/dev/console; }
started=$(date +%s)
pass() { note "PASS: $1 (guest clock $(($(date +%s) - started)) s)"; }
fail() { note "FAIL: $1 (guest clock $(($(date +%s) - started)) s)"; failures=$((failures + 1)); }
failures=0
check() { # check NAME COMMAND...: PASS when the command succeeds
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}
finish() {
    journalctl -k --no-pager 2>/dev/null | grep -iE 'usb|ftdi|ttyUSB' >"$share/kernel.log" || true
    udevadm info -q property /dev/ttyUSB0 >"$share/udev-properties.txt" 2>&1 || true
    cp "$work"/*.log "$share/" 2>/dev/null || true
    echo "$failures" >"$share/done"
    sync
}
trap finish EXIT

# Asks the host to plug or pull the adapter and waits for its answer.
host() {
    request_number=$((request_number + 1))
    echo "$1" >"$share/requests/$request_number.tmp"
    mv "$share/requests/$request_number.tmp" "$share/requests/$request_number"
    local deadline=$((SECONDS + 30))
    until [ -e "$share/replies/$request_number" ]; do
        [ $SECONDS -lt $deadline ] || { fail "host did not answer '$1'"; return 1; }
        sleep 0.05
    done
}


holds_adapter() { ls -l "/proc/$1/fd" 2>/dev/null | grep -q '/dev/ttyUSB0'; }
lacks_adapter() { ! holds_adapter "$1"; }
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

step() {
    note "== $1 (guest clock $(($(date +%s) - started)) s)"
}

step "install the package"
check "dpkg -i of the package under test" dpkg -i "$share"/gimbal-config_*.deb
udevadm control --reload
systemctl start ModemManager.service 2>/dev/null
check "ModemManager runs" systemctl is-active --quiet ModemManager.service

step "the window, started before the adapter is plugged"
Xvfb :7 -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
export DISPLAY=:7 XDG_RUNTIME_DIR=$work/runtime DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
mkdir -m 700 "$XDG_RUNTIME_DIR"
wait_until 30 xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start"
gimbal-config --log-traffic "$work/window-traffic.log" >"$work/window.log" 2>&1 &
window_pid=$!
window_shown() { xdotool search --onlyvisible --pid "$window_pid" --name '^GUI-1\.4$' >/dev/null 2>&1; }
check "the window is shown" wait_until 60 window_shown
window=$(xdotool search --onlyvisible --pid "$window_pid" --name '^GUI-1\.4$' | head -n 1)
visible_windows() { xdotool search --onlyvisible --pid "$window_pid" 2>/dev/null | wc -l; }
more_windows_than() { [ "$(visible_windows)" -gt "$1" ]; }
# The window's size follows the font, so its widgets are reached with the keyboard, in the
# window's focus order.
press_times() {
    local key=$1 count=$2 keys=()
    for ((i = 0; i < count; i++)); do keys+=("$key"); done
    xdotool key --delay 40 "${keys[@]}"
}
# Moves to the port list with `count` presses of `key`, opens it (which lists the ports afresh)
# and picks ttyUSB0 by typing its name, as a user may: the list is in the system's order, not
# sorted. Then Tab to Connect.
choose_adapter() {
    local key=$1 count=$2 before
    xdotool windowfocus --sync "$window"
    press_times "$key" "$count"
    before=$(visible_windows)
    xdotool key F4
    wait_until 10 more_windows_than "$before" || fail "the port list did not open"
    xdotool type ttyUSB0
    xdotool key Return Tab
}

gimbal-cli ports >"$work/ports-before-plug.log" 2>&1
host plug
check "the kernel makes /dev/ttyUSB0 when the adapter is plugged" wait_until 20 test -c /dev/ttyUSB0
wait_until 10 udevadm settle
gimbal-cli ports >"$work/ports-after-plug.log" 2>&1
# The Roll P box has the focus when the window first becomes active; the twelve PID and RC boxes
# come before the port list.
choose_adapter Tab 12
xdotool key space # Connect
check "Connect opens the adapter offered by the port list" wait_until 10 holds_adapter "$window_pid"
check "the 8 s read-back fills the boxes" wait_until 20 has_line "$work/window-traffic.log" 'RX "20000 '

host unplug
check "pulled: the window lets go of the adapter within 1 s" wait_until 1 lacks_adapter "$window_pid"
ticks_before=$(cpu_ticks "$window_pid")
sleep 3
ticks=$(($(cpu_ticks "$window_pid") - ticks_before))
check "pulled: no busy loop ($ticks CPU ticks in 3 s, at most 10)" test "$ticks" -le 10

host plug
check "plugged back: /dev/ttyUSB0 is back" wait_until 20 test -c /dev/ttyUSB0
wait_until 10 udevadm settle
# Connect passed the focus on to Disconnect when it went grey; back over Connect to the list.
choose_adapter shift+Tab 2
xdotool key space # Connect, usable again
check "plugged back: Connect opens the adapter again" wait_until 10 holds_adapter "$window_pid"
reports_at_least() { [ "$(grep -c 'RX "20000 ' "$work/window-traffic.log")" -ge "$1" ]; }
check "plugged back: the read-back fills the boxes again" wait_until 20 reports_at_least 2
kill "$window_pid"
wait "$window_pid" 2>/dev/null
if [ "$failures" -gt 0 ]; then
    note "--- the window's output"
    while IFS= read -r line; do note "$line"; done <"$work/window.log"
    note "--- the window's traffic, last lines"
    tail -n 15 "$work/window-traffic.log" | while IFS= read -r line; do note "$line"; done
fi

step "udev and ModemManager"
check "the udev rule sets ID_MM_DEVICE_IGNORE=1 on the tty" \
    sh -c 'udevadm info -q property /dev/ttyUSB0 | grep -qx ID_MM_DEVICE_IGNORE=1'

step "gimbal-cli against /dev/ttyUSB0"
cli() { timeout 60 gimbal-cli --port ttyUSB0 "$@"; }
cli_is() { # cli_is CODE ARGS...: gimbal-cli ends with CODE
    local expected=$1 code=0
    shift
    cli "$@" >>"$work/cli.log" 2>&1 || code=$?
    echo "gimbal-cli $* -> $code" >>"$work/cli.log"
    [ "$code" -eq "$expected" ]
}
check "ports lists ttyUSB0 with 0403:6001" sh -c \
    'gimbal-cli ports | grep -P "^ttyUSB0\t/dev/ttyUSB0\t.*\t0403:6001"'
# The emulated FTDI names its maker and serial number as a real one does.
gimbal-cli ports >"$work/ports.log" 2>&1
check "ports names the adapter's maker and serial number" awk -F '\t' \
    '$1 == "ttyUSB0" && $4 != "-" && $4 != "" && $5 == "0403:6001" && $6 != "-" && $6 != "" { found = 1 }
     END { exit !found }' "$work/ports.log"
sed -n 's/^ttyUSB0/   ports: &/p' "$work/ports.log"
check "read" cli_is 0 read
check "save" cli_is 0 save "$work/before.json"
check "set gyroRollKp=15 --write" cli_is 0 set gyroRollKp=15 --write
check "write --verify" cli_is 0 write --verify
check "diff against the saved file differs (1)" cli_is 1 diff "$work/before.json"
check "save after the change" cli_is 0 save "$work/after.json"
check "diff against the current values is the same (0)" cli_is 0 diff "$work/after.json"
check "the simulator's flash holds the written value" grep -qx 'gyroRollKp 15000' "$share/sim-state.txt"
check "load --write" cli_is 0 load "$work/before.json" --write
check "diff after load is the same (0)" cli_is 0 diff "$work/before.json"
saved_roll_p=$(sed -n 's/.*"gyroRollKp": \([-0-9]*\).*/\1/p' "$work/before.json")
check "the simulator's flash holds the restored value ($saved_roll_p)" \
    grep -qx "gyroRollKp $saved_roll_p" "$share/sim-state.txt"
check "calibrate" cli_is 0 calibrate

step "what crossed the driver"
check "nothing the simulator received looks like a modem probe" \
    sh -c "! grep -E ' RX .*AT' '$share/sim.log'"
note "== guest checks done: $failures failed"
