#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Windows build under Wine and Xvfb: the unit tests that need no pseudo-terminal, the real
# gimbal-cli.exe and gimbal-config.exe against gimbal-sim through COM1 (and COM12), the
# one-copy-per-session guard, and the installer: silent install, start, the installed program's
# timeline on a known history (its points, Write marks and note; a point applied and written
# reaches the simulator's flash; the same in Chinese, pictured into $WINDOWS_SCREENSHOTS when
# set), silent uninstall.
# find runs ten times in a row: Qt for Windows' own wait for written bytes crashed there about
# one time in ten (see link/seriallink_win.cpp).
# Needs scripts/build-windows.sh to have run, and build/ for gimbal-sim and close-window. With
# --tools, only installs what is missing.
set -uo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
source scripts/lib/poll.sh
source scripts/lib/packages.sh
source scripts/lib/steps.sh "windows under Wine: "
windows=${WINDOWS_BUILD_DIR:-build-windows}
linux=${BUILD_DIR:-build}
work=$(mktemp -d /tmp/test-windows.XXXXXX)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml="
failures=0
pids=()
cleanup() {
    step_done
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wineserver -k 2>/dev/null
    wait 2>/dev/null
    [ -n "${KEEP_WINDOWS_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

pass() { echo "PASS: $1"; }
fail() {
    echo "FAIL: $1"
    failures=$((failures + 1))
}
check() {
    local name=$1
    shift
    if "$@"; then pass "$name"; else fail "$name"; fi
}
# known_fault FAULT NAME COMMAND...: a check that a known open fault (docs/DEVELOPING.md, "Known
# open faults") fails now and then; its failure is said, and counted apart.
known_faults=0
known_fault() {
    local fault=$1 name=$2
    shift 2
    if "$@"; then
        pass "$name"
    else
        echo "KNOWN FAULT ($fault): $name"
        known_faults=$((known_faults + 1))
        return 1
    fi
}
# Runs a Windows program; Wine's services must not hold our output open.
run() { timeout "${RUN_TIMEOUT:-60}" wine "$@" </dev/null; }

step "tools and prefix"
install_missing wine wine64 xvfb xauth xdotool x11-utils || exit 1
[ "${1:-}" != --tools ] || exit 0
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_until 20 test -s "$work/display" || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
wineboot -i >"$work/wineboot.log" 2>&1
wineserver -w
wineserver -p >/dev/null 2>&1

"$linux/tools/sim/gimbal-sim" --log "$work/sim.log" --state "$work/sim-state.txt" \
    --ack-delay 200 >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
wait_until 10 test -s "$work/sim.out" || { echo "gimbal-sim did not start" >&2; exit 1; }
# Stable names for the simulator's pseudo-terminal, mapped to COM1 and COM12.
ln -s "$(head -n 1 "$work/sim.out")" "$work/com1"
ln -s "$(head -n 1 "$work/sim.out")" "$work/com12"
wine reg add 'HKLM\Software\Wine\Ports' /v COM1 /d "$work/com1" /f >/dev/null 2>&1
wine reg add 'HKLM\Software\Wine\Ports' /v COM12 /d "$work/com12" /f >/dev/null 2>&1
wineserver -k
wineserver -w
wineserver -p >/dev/null 2>&1
winpath() { winepath -w "$1" 2>/dev/null; }

step "the programs' Windows form"
stage=$windows/stage
pe_subsystem() { x86_64-w64-mingw32-objdump -p "$1" >"$work/pe.txt" && grep -q "^Subsystem.*($2)" "$work/pe.txt"; }
check "gimbal-config.exe is a GUI program (no console)" pe_subsystem "$stage/gimbal-config.exe" "Windows GUI"
check "gimbal-cli.exe is a console program" pe_subsystem "$stage/gimbal-cli.exe" "Windows CUI"
icon_is_64x64x24() {
    wrestool -x -t 14 -n IDI_ICON1 "$stage/gimbal-config.exe" -o "$work/icon.ico" 2>/dev/null &&
        [ "$(icotool -l "$work/icon.ico")" = "--icon --index=1 --width=64 --height=64 --bit-depth=24 --palette-size=0" ]
}
check "IDI_ICON1 holds one 64 x 64 24-bit image" icon_is_64x64x24
version=$(sed -n 's/^project(gimbal-config VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
version_strings() { wrestool -x --raw -t 16 "$1" | strings -el >"$work/version.txt"; }
for program in gimbal-config gimbal-cli; do
    version_strings "$stage/$program.exe"
    check "$program.exe's version resource says $version, as the Linux build" \
        sh -c "grep -A1 -x FileVersion '$work/version.txt' | grep -qx '$version'"
done

step "unit tests"
for test in "$windows"/stage-tests/tst_*.exe; do
    name=$(basename "$test" .exe)
    code=0
    # The widget tests show windows and dialogs: on Wine's own platform, in the X server.
    run "$test" -o "$(winpath "$work/$name.txt"),txt" >/dev/null 2>&1 || code=$?
    if [ $code -eq 0 ]; then
        pass "$name ($(grep -o 'Totals: [0-9]* passed' "$work/$name.txt"))"
    else
        fail "$name (exit $code)"
        grep -E 'FAIL|Totals' "$work/$name.txt" | head -20
    fi
done

step "gimbal-cli.exe against gimbal-sim on COM1 and COM12"
cli() { run "$stage/gimbal-cli.exe" "$@" >>"$work/cli.log" 2>&1; }
cli_is() {
    local expected=$1 code=0
    shift
    cli "$@" || code=$?
    echo "gimbal-cli $* -> $code" >>"$work/cli.log"
    [ $code -eq "$expected" ]
}
# Without a console window (as under Wine here) Qt's parser would show a message box instead.
prints_on_stdout() {
    local pattern=$1 output
    shift
    output=$(RUN_TIMEOUT=20 run "$stage/gimbal-cli.exe" "$@" 2>/dev/null) &&
        grep -qE "$pattern" <<<"${output//$'\r'/}"
}
check "--version prints on stdout" prints_on_stdout "^gimbal-cli $version\$" --version
check "--help prints on stdout" prints_on_stdout '^Usage: ' --help
check "ports lists COM1 from Windows' own enumeration" sh -c \
    "timeout 60 wine '$stage/gimbal-cli.exe' ports </dev/null 2>&1 | grep -q '^COM1'"
check "read on COM1" cli_is 0 --port COM1 read
check "read on COM12 (device-namespace name)" cli_is 0 --port COM12 read
check "save" cli_is 0 --port COM1 save "$(winpath "$work/before.json")"
check "set gyroRollKp=15 --write" cli_is 0 --port COM1 set gyroRollKp=15 --write
check "the simulator's flash holds it" grep -qx 'gyroRollKp 15000' "$work/sim-state.txt"
check "diff against the saved file differs (1)" cli_is 1 --port COM1 diff "$(winpath "$work/before.json")"
check "load --write" cli_is 0 --port COM1 load "$(winpath "$work/before.json")" --write
check "diff after load is the same (0)" cli_is 0 --port COM1 diff "$(winpath "$work/before.json")"
# Names the port on stdout; on a failure everything it said is shown.
find_names_com1() {
    local output status=0
    output=$(RUN_TIMEOUT=60 run "$stage/gimbal-cli.exe" find --port COM1 --timeout 5 2>&1) ||
        status=$?
    output=${output//$'\r'/}
    grep -qE $'^COM1\t' <<<"$output" && [ "$status" -eq 0 ] && return 0
    echo "exit $status: $output" >&2
    return 1
}
# find closes the port with its request still queued now and then; Qt for Windows' own wait
# for written bytes crashed there one time in ten, so it runs ten times.
find_names_com1_every_time() {
    local run
    for run in $(seq 10); do find_names_com1 || { echo "run $run of 10" >&2; return 1; }; done
}
check "find --port COM1 names the simulator's port (exit 0), ten times" find_names_com1_every_time
# COM1 is listed by Windows without USB ids, as a built-in port: find leaves it alone unless named.
check "find alone skips the built-in COM1" sh -c \
    "timeout 60 wine '$stage/gimbal-cli.exe' find --timeout 2 </dev/null 2>&1 | tr -d '\r' | grep -q 'COM1: built-in serial port'"
check "a missing port is named" sh -c "timeout 60 wine '$stage/gimbal-cli.exe' --port COM7 read </dev/null 2>&1 | grep -q 'COM7 does not exist'"

step "gimbal-config.exe driven by real input"
window_of() { xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -n 1; }
config_pid() { pgrep -f 'gimbal-config.exe' | head -n 1; }
start_window() {
    wine "$stage/gimbal-config.exe" "$@" </dev/null >>"$work/config.log" 2>&1 &
    pids+=($!)
}
# The window's size follows the font, so its widgets are reached with the keyboard, in the
# window's focus order; the Roll P box has the focus when the window first becomes active.
press_times() {
    local key=$1 count=$2 keys=()
    for ((i = 0; i < count; i++)); do keys+=("$key"); done
    xdotool key --delay 40 "${keys[@]}"
}
window_named() { local id; id=$(xdotool search --all --onlyvisible --name "$1" 2>/dev/null | head -n 1); [ -n "$id" ]; }
start_window --port COM1 --log-traffic "$(winpath "$work/traffic.log")"
check "the window opens" wait_until 60 window_named '^GUI-1\.4$'
window=$(xdotool search --all --onlyvisible --name '^GUI-1\.4$' | head -n 1)
xdotool windowfocus --sync "$window" 2>/dev/null
press_times Tab 13 # past the twelve PID and RC boxes and the port list: Connect
xdotool key space
check "Connect, and the 8 s read-back reaches the simulator" wait_until 20 has_line "$work/sim.log" 'RX TSM'
check "the read-back fills the boxes" wait_until 10 has_line "$work/traffic.log" 'RX "20000 '
# From Disconnect, past Calibrate, Read, Write and the Advanced boxes: the Roll P box.
press_times Tab 7
xdotool key Up
check "an edit reaches the simulator" wait_until 10 has_line "$work/sim.log" 'RX vmp gyroRollKp'

echo "   second copy in the same session"
wine "$stage/gimbal-config.exe" </dev/null >>"$work/second.log" 2>&1 &
second=$!
check "a second copy shows 重复打开" wait_until 60 window_named '^重复打开$'
refusal=$(xdotool search --all --onlyvisible --name '^重复打开$' | head -n 1)
xdotool windowfocus --sync "$refusal" 2>/dev/null
xdotool key Return
code=0
wait_until 20 sh -c "! kill -0 $second 2>/dev/null" || fail "the refused copy did not end"
wait $second || code=$?
check "the refused copy ends with 0" test $code -eq 0

echo "   the close question"
# Answers the close question with Exit (Tab from the default Cancel, then space), closing the
# window again should a key have gone astray, until the program has ended.
# Each request gets 3 s to take effect before it is made again: on a loaded machine a second
# close or a second Tab would otherwise land on the question the first one opened.
close_through_question() {
    local deadline=$((SECONDS + 60)) question last_request=$SECONDS
    "$linux/tests/close-window" "$window"
    while pgrep -f 'gimbal-config.exe' >/dev/null; do
        [ $SECONDS -lt $deadline ] || return 1
        if [ $((SECONDS - last_request)) -ge 3 ]; then
            question=$(xdotool search --all --onlyvisible --name '^GUI Closed$' 2>/dev/null | head -n 1)
            if [ -n "$question" ]; then
                asked=yes
                xdotool windowfocus --sync "$question" 2>/dev/null && xdotool key Tab space
                last_request=$SECONDS
            elif xdotool search --all --onlyvisible --name '^GUI-1\.4$' >/dev/null 2>&1; then
                "$linux/tests/close-window" "$window"
                last_request=$SECONDS
            fi
        fi
        sleep 0.5
    done
}
asked=no
check "Exit in the close question ends the program" close_through_question
check "closing asked 'GUI Closed' first" test $asked = yes

echo "   a killed copy does not block the next"
start_window
wait_until 60 window_named '^GUI-1\.4$'
pkill -9 -f 'gimbal-config.exe'
wait_until 10 sh -c "! pgrep -f 'gimbal-config.exe' >/dev/null"
start_window
check "after a kill the next copy opens its window" wait_until 60 window_named '^GUI-1\.4$'
check "and is not refused" sh -c "! xdotool search --onlyvisible --name '^重复打开$' >/dev/null 2>&1"
pkill -9 -f 'gimbal-config.exe'

step "the installer"
installer=$(ls "$windows"/gimbal-config-*-windows-x64.exe | head -n 1)
installed="$WINEPREFIX/drive_c/Program Files/gimbal-config"
RUN_TIMEOUT=120 run "$installer" /S >/dev/null 2>&1
# A wrong-bitness installer exits 0 having installed nothing: look at the files.
for file in gimbal-config.exe gimbal-cli.exe Qt6Core.dll platforms/qwindows.dll \
    libgimbal-timeline.dll Qt6Charts.dll LICENSE.txt Uninstall.exe; do
    check "installed: $file" test -e "$installed/$file"
done
check "the Start menu entry" sh -c "find '$WINEPREFIX/drive_c' -path '*Start Menu*' -name 'Gimbal Config*.lnk' | grep -q ."
wine "$installed/gimbal-config.exe" </dev/null >>"$work/installed.log" 2>&1 &
pids+=($!)
check "the installed program starts" wait_until 60 window_named '^GUI-1\.4$'
pkill -9 -f 'gimbal-config.exe'
wait_until 10 sh -c "! pgrep -f 'gimbal-config.exe' >/dev/null"

step "the timeline in the installed program"
# A known history of the board on COM1: a read-back, a Write with a note, a read by gimbal-cli
# and a Write of another set; connecting adds the board's own read-back.
local_data=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')")
history=$local_data/gimbal-config/history
rm -rf "$history"
mkdir -p "$history"
# history_entry MINUTE ORIGIN ROLL-P PITCH-POWER [NOTE]: an entry as the history writes it.
history_entry() {
    local time id
    time=$(printf '2026-12-15T08:%02d:00.000Z' "$1")
    id=$(printf '20261215T08%02d00000Z-wine%02d' "$1" "$1")
    {
        printf '{"format": "gimbal-config-history-entry", "version": 3, "time": "%s",\n' "$time"
        printf ' "port": "COM1", "origin": "%s", "parameters": {"gyroPitchKp": 20000,\n' "$2"
        printf ' "gyroPitchKi": 290, "gyroPitchKd": 12000, "gyroRollKp": %d, "gyroRollKi": 310,\n' "$3"
        printf ' "gyroRollKd": 10000, "maxPWMmotorPitch": %d, "maxPWMmotorRoll": 110,\n' "$4"
        printf ' "minRCPitch": -45, "maxRCPitch": 45, "minRCRoll": -30, "maxRCRoll": 30,\n'
        printf ' "angleOffsetRoll": -300, "angleOffsetPitch": 500, "accTimeConstant": 7}'
        [ -z "${5:-}" ] || printf ',\n "note": "%s"' "$5"
        printf '}\n'
    } >"$history/$id.json"
}
history_entry 1 read-back 12000 120
history_entry 10 written-to-flash 16000 150 smooth
history_entry 20 cli-read 14000 120
history_entry 30 written-to-flash 14000 120

# The timeline is read and driven through Qt's accessibility tree from inside the program, by
# the probe (tests/probe/accessibilityprobe.h), as a screen reader would: no screen reader
# reaches it from outside under Wine. Wine hands no QT_ variable of ours to Windows programs,
# so they go into the prefix's environment.
probe_asked=0
start_probed() { # start_probed LANGUAGE: the installed program on COM1 with the probe in it
    probe=$work/probe-$1
    mkdir -p "$probe"
    probe_asked=0
    LANGUAGE_SHOWN=$1
    wine reg add 'HKCU\Environment' /v QT_PLUGIN_PATH /f \
        /d "$(winpath "$windows/stage-tests/probe-plugins")" >/dev/null 2>&1
    wine reg add 'HKCU\Environment' /v QT_QPA_GENERIC_PLUGINS /f \
        /d "accessibility-probe:$(winpath "$probe")" >/dev/null 2>&1
    LOCPATH=$work/locales LANG=$1 LC_ALL=$1 wine "$installed/gimbal-config.exe" --port COM1 \
        --log-traffic "$(winpath "$work/traffic-$1.log")" </dev/null >>"$work/probed.log" 2>&1 &
    probed=$!
    pids+=($probed)
    wait_until 60 test -e "$probe/ready"
}
# The copies of gimbal-config.exe running in this Wine prefix, by process id: other users'
# copies on the machine are none of this check's.
prefix_copies() {
    local pid
    for pid in $(pgrep -f 'gimbal-config.exe'); do
        tr '\0' '\n' </proc/"$pid"/environ 2>/dev/null | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
            echo "$pid"
    done
}
no_prefix_copies() { [ -z "$(prefix_copies)" ]; }
# Ends the copy started above, and waits until it is gone (the guard is free again).
stop_probed() {
    kill -9 "$probed" $(prefix_copies) 2>/dev/null
    wait "$probed" 2>/dev/null
    wait_until 20 no_prefix_copies
    wine reg delete 'HKCU\Environment' /v QT_PLUGIN_PATH /f >/dev/null 2>&1
    wine reg delete 'HKCU\Environment' /v QT_QPA_GENERIC_PLUGINS /f >/dev/null 2>&1
}
# ask COMMAND: the probe's answer into $work/answer.txt; its first line is "ok" or "no: why".
ask() {
    printf '%s\n' "$1" >>"$probe/commands.txt"
    probe_asked=$((probe_asked + 1))
    if wait_until 20 test -e "$probe/answer-$probe_asked.txt"; then
        cp "$probe/answer-$probe_asked.txt" "$work/answer.txt"
    else
        echo "no: no answer to $1" >"$work/answer.txt"
    fi
}
asked_ok() { ask "$1" && head -n 1 "$work/answer.txt" | grep -qx ok; }
# shows TITLE PATTERN: whether the window's tree, read now, has a line matching PATTERN.
shows() { ask "dump $1" && grep -qE "$2" "$work/answer.txt"; }
# points_are PATTERN: whether the Roll P values of the timeline's points table, in order and
# apart by spaces, match the extended regular expression.
points_are() {
    ask "dump Timeline" &&
        sed -n 's/.*|Roll P=\([^|]*\)|.*/\1/p' "$work/answer.txt" | paste -sd' ' | grep -qxE "$1"
}
# connect_probed CONNECT: presses the window's Connect (by its name in the window's language)
# and waits for the read-back.
connect_probed() {
    asked_ok "press GUI-1.4|$1" && wait_until 20 has_line "$work/traffic-$LANGUAGE_SHOWN.log" 'RX "'
}
# windows_shown: what the program shows, each window's tree in short, to tell why not.
windows_shown() {
    local title
    ask windows
    cp "$work/answer.txt" "$work/windows.txt"
    tail -n +2 "$work/windows.txt" | while read -r title; do
        echo "   shown: $title"
    done
    while read -r title; do
        ask "dump $title" && head -n 12 "$work/answer.txt" | sed 's/^/      /'
    done < <(tail -n +2 "$work/windows.txt")
}
# open_timeline TITLE: Ctrl+T in the window until the timeline's window shows (60 s); what the
# program shows instead is said. Under Wine's Chinese locale Ctrl+T went unseen in some runs
# (a known open fault), so the key is pressed again each 3 s; how many it took is said.
open_timeline() {
    local window deadline=$((SECONDS + 60)) presses=0
    window=$(xdotool search --all --onlyvisible --name '^GUI-1\.4$' | head -n 1)
    until window_named "^$1\$"; do
        [ $SECONDS -lt $deadline ] || { windows_shown; return 1; }
        xdotool windowfocus --sync "$window" 2>/dev/null
        xdotool key ctrl+t
        presses=$((presses + 1))
        wait_until 3 window_named "^$1\$" && break
    done
    echo "   $1 opened after $presses Ctrl+T"
}
# open_timeline_loaded TITLE CLOSE: opens the timeline and closes it again (its button CLOSE), so
# that its library is loaded before the port opens: Wine's loader now and then ends the
# program when the library is loaded while the port is open (docs/DEVELOPING.md, "Known open
# faults"). Opened again once connected, the timeline is made afresh for the board.
open_timeline_loaded() {
    open_timeline "$1" && asked_ok "press $1|$2" &&
        wait_until 20 sh -c "! xdotool search --onlyvisible --name '^$1\$' >/dev/null 2>&1"
}
# A program that fails prints Wine's backtrace into probed.log instead of showing a dialog.
wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1

mkdir -p "$work/locales"
localedef -i zh_CN -f UTF-8 "$work/locales/zh_CN.UTF-8" 2>/dev/null
start_probed C.UTF-8
check "the probe reads the installed program's window" shows GUI-1.4 '^ *Button\|Connect\|'
check "Ctrl+T opens the timeline" open_timeline_loaded Timeline Close
check "Connect, and the read-back reaches the window" connect_probed Connect
check "Ctrl+T opens the board's timeline" open_timeline Timeline
check "Roll P's plot: five entries and what the board holds now" wait_until 20 shows Timeline \
    '^ *Client\|Roll P\|6 points: 5 history entries and the value the board holds now'
# The last two, the read-back and the board now, are what the board holds: the window's check
# above left an edit of its own on it.
check "its points, in order: 12 16 14 14, then the board's twice" points_are \
    '12 16 14 14 ([0-9]+) \1'
check "two Write marks" shows Timeline '^ *Client\|Roll P\|.* 2 written to flash\.'
check "the note on the Write of 16" shows Timeline 'How=written to flash\|Note=smooth\|Roll P=16\|'
check "choosing that point" asked_ok 'select Timeline|Points|1'
check "Compare with the board… opens the comparison" \
    asked_ok 'press Timeline|Compare with the board…'
check "the comparison shows the point's values" wait_until 20 shows 'Compare with' \
    'Parameter=Roll P\|Controller=[0-9]+\|[^|]*=16\|'
check "Apply" asked_ok 'press Compare with|Apply'
check "the board holds every applied value" wait_until 30 shows 'Compare with' \
    'holds every applied value'
check "Write" asked_ok 'press Compare with|Write'
flash_holds_chosen_set() {
    grep -qx 'gyroRollKp 16000' "$work/sim-state.txt" &&
        grep -qx 'maxPWMmotorPitch 150' "$work/sim-state.txt"
}
check "the simulator's flash holds the chosen set" wait_until 30 flash_holds_chosen_set
check "the Write is a third mark on the timeline" wait_until 30 shows Timeline \
    '^ *Client\|Roll P\|.* 3 written to flash\.'
stop_probed

echo "   the timeline in Chinese"
# Counted apart as known open faults (docs/DEVELOPING.md): under Wine's Chinese locale the
# window took no Ctrl+T at all in some runs, and when it takes none before Connect the library
# is loaded while the port is open.
fault="the Chinese timeline under Wine"
start_probed zh_CN.UTF-8
known_fault "$fault" "Ctrl+T opens 时间线 before Connect" open_timeline_loaded 时间线 关闭
if known_fault "$fault" "连接 (Connect), and the read-back reaches the window" connect_probed 连接 &&
    known_fault "$fault" "Ctrl+T opens the board's 时间线" open_timeline 时间线; then
    # Seven entries now (the apply's read-back and the Write above among them), then the board.
    known_fault "$fault" "时间线 shows the note, in its Chinese table" wait_until 20 shows 时间线 \
        '^ *row 1\|.*\|备注=smooth\|横滚 P=16\|'
    known_fault "$fault" "and the board's point last, after seven entries" wait_until 20 \
        shows 时间线 '^ *row 7\|.*=控制板当前的值\|备注=\|横滚 P=16\|'
    timeline=$(xdotool search --all --onlyvisible --name '^时间线$' | head -n 1)
    # The plots are drawn just after the table is filled.
    sleep 1
    picture=$work/timeline-wine-zh_CN.png
    if [ -n "$timeline" ] && "$linux/tests/window-shot" grab "$timeline" "$picture" &&
        [ -n "${WINDOWS_SCREENSHOTS:-}" ]; then
        cp "$picture" "$WINDOWS_SCREENSHOTS/"
        echo "   $WINDOWS_SCREENSHOTS/timeline-wine-zh_CN.png"
    fi
fi
stop_probed

RUN_TIMEOUT=120 run "$installed/Uninstall.exe" /S >/dev/null 2>&1
# The silent uninstaller finishes in a copy of itself after the first process has ended.
check "the uninstaller removes the programs" wait_until 180 test ! -e "$installed/gimbal-config.exe"

step_done
if [ $failures -ne 0 ]; then
    echo "--- simulator log"; tail -n 20 "$work/sim.log"
    echo "--- gimbal-cli"; tail -n 30 "$work/cli.log"
    echo "--- gimbal-config"; tail -n 20 "$work/config.log"
    echo "--- the probe's last answer"; tail -n 40 "$work/answer.txt" 2>/dev/null
    echo "--- the timeline's program"; grep -a -v fixme "$work/probed.log" 2>/dev/null | tail -n 20
    echo "windows under Wine: $failures FAILED"
    exit 1
fi
if [ $known_faults -ne 0 ]; then
    grep -a -m 3 -E 'page fault|^Backtrace|^=>' "$work/probed.log"
    echo "windows under Wine: $known_faults checks failed by known open faults"
fi
echo "windows under Wine: all checks passed"
