#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every device command of two gimbal-cli programs against a fresh simulated controller in
# each of its behaviours and lists where their stdout, stderr, exit code, the history they
# leave or the flash the board kept differ (ports, folders, ids and dates are put in words
# first, as they differ anyway); the lines the board received are listed where they differ.
# Usage: scripts/compare-cli.sh OLD-CLI NEW-CLI [GIMBAL-SIM]; TIMEOUT (5) is each run's
# --timeout, JOBS (6) how many runs go at once, KEEP=1 keeps the runs' folders. Exit 0 when
# nothing differs.
set -uo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
sim=$(realpath "${3:-build/tools/sim/gimbal-sim}")
timeout=${TIMEOUT:-5}
jobs=${JOBS:-6}
work=$(mktemp -d)
if [ "${KEEP:-}" = 1 ]; then
    echo "the runs are kept in $work"
else
    trap 'rm -rf "$work"' EXIT
fi

# name and the simulator's options
modes=(
    "normal|"
    "late|--late-ms 2500"
    "reset|--reset-on-open --boot-ms 500"
    "silent|--silent"
    "ignoring|--ignore-reads 2"
    "garbled|--piece 3 --gap 40"
)
# name and the command, with PROFILE and DIR put in
commands=(
    "read|read"
    "read-json|read --json"
    "read-explain|read --explain"
    "save|save DIR/saved.json"
    "diff-same|diff PROFILE-SAME"
    "diff|diff PROFILE"
    "set|set gyroRollKp=15 maxPWMmotorRoll=100"
    "set-write|set --write gyroRollKp=15"
    "write|write"
    "write-verify|write --verify"
    "load|load PROFILE"
    "load-write|load --write PROFILE"
    "restore|restore 1"
    "calibrate|calibrate"
)

# One run: a simulator of its own, fresh folders, the command, what came out.
run_one() {
    local which=$1 cli=$2 mode=$3 options=$4 name=$5 words=$6
    local dir=$work/$mode/$name/$which
    mkdir -p "$dir/runtime" "$dir/data" "$dir/config" "$dir/tmp"
    chmod 700 "$dir/runtime"
    export XDG_RUNTIME_DIR=$dir/runtime XDG_DATA_HOME=$dir/data XDG_CONFIG_HOME=$dir/config \
        TMPDIR=$dir/tmp
    # shellcheck disable=SC2086
    "$sim" --state "$dir/flash.txt" --log "$dir/received" --ack-delay 200 $options >"$dir/sim.out" 2>/dev/null &
    local simulator=$!
    until [ -s "$dir/sim.out" ]; do sleep 0.02; done
    local port
    port=$(head -n 1 "$dir/sim.out")
    words=${words//PROFILE-SAME/$work/same.json}
    words=${words//PROFILE/$work/changed.json}
    words=${words//DIR/$dir}
    # restore names the newest entry: the one this program's own read made.
    if [ "$name" = restore ]; then
        "$cli" --port "$port" --timeout "$timeout" read >/dev/null 2>&1
    fi
    # shellcheck disable=SC2086
    "$cli" --port "$port" --timeout "$timeout" $words >"$dir/stdout" 2>"$dir/stderr" </dev/null
    echo $? >"$dir/exit"
    # What the command left in the history, as the same program lists it.
    "$cli" history >"$dir/history" 2>&1
    kill "$simulator" 2>/dev/null
    wait "$simulator" 2>/dev/null
    [ -f "$dir/saved.json" ] && sed 's/"saved": *"[^"]*"/"saved": DATE/' "$dir/saved.json" \
        >"$dir/file"
    touch "$dir/flash.txt"
    sed 's/^[0-9]* //' "$dir/received" >"$dir/received.lines"
    for part in stdout stderr history; do
        sed -E -e "s#$port#PORT#g" -e "s#${port#/dev/}#PORT#g" -e "s#$dir#DIR#g" \
            -e "s#$work#WORK#g" -e 's/\.before-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.json/.before-DATE.json/g' \
            -e 's/[0-9]{8}T[0-9]{9}Z-[0-9a-z]{6}/ID/g' \
            -e 's/[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}(\.[0-9]+)?Z?/DATE/g' \
            -e 's/[0-9]{8}T[0-9]{6}(\.[0-9]+)?Z?/DATE/g' \
            "$dir/$part" >"$dir/$part.shown"
    done
}
export -f run_one
export work sim timeout

# Two profiles from the simulator's own values: one the same, one with two values changed.
mkdir -p "$work/seed/runtime"
chmod 700 "$work/seed/runtime"
XDG_RUNTIME_DIR=$work/seed/runtime XDG_DATA_HOME=$work/seed "$sim" >"$work/seed/sim.out" &
seed=$!
until [ -s "$work/seed/sim.out" ]; do sleep 0.02; done
XDG_RUNTIME_DIR=$work/seed/runtime XDG_DATA_HOME=$work/seed \
    "$old" --port "$(head -n 1 "$work/seed/sim.out")" read --json >"$work/same.json"
kill "$seed"
wait "$seed" 2>/dev/null
python3 - "$work/same.json" "$work/changed.json" <<'EOF'
import json, sys
profile = json.load(open(sys.argv[1]))
profile["parameters"]["gyroRollKp"] = 15000
profile["parameters"]["maxPWMmotorPitch"] = 100
json.dump(profile, open(sys.argv[2], "w"), indent=4)
EOF

for entry in "${modes[@]}"; do
    for command in "${commands[@]}"; do
        for which in old new; do
            cli=$old
            [ "$which" = new ] && cli=$new
            printf '%s\0%s\0%s\0%s\0%s\0%s\0' "$which" "$cli" "${entry%%|*}" "${entry#*|}" \
                "${command%%|*}" "${command#*|}"
        done
    done
done | xargs -0 -n 6 -P "$jobs" bash -c 'run_one "$@"' run_one

differing=0
for entry in "${modes[@]}"; do
    mode=${entry%%|*}
    for command in "${commands[@]}"; do
        name=${command%%|*}
        here=$work/$mode/$name
        for part in stdout.shown stderr.shown exit history.shown file flash.txt; do
            [ -e "$here/old/$part" ] || [ -e "$here/new/$part" ] || continue
            if ! cmp -s "$here/old/$part" "$here/new/$part"; then
                differing=$((differing + 1))
                echo "=== $mode, ${command#*|}: ${part%.shown} differs (old <, new >)"
                diff "$here/old/$part" "$here/new/$part" | grep '^[<>]' | head -n 20
            fi
        done
    done
done
# What the board received may differ in how many read requests the pacing sent: listed, not
# counted.
for entry in "${modes[@]}"; do
    for command in "${commands[@]}"; do
        here=$work/${entry%%|*}/${command%%|*}
        cmp -s "$here/old/received.lines" "$here/new/received.lines" && continue
        echo "--- ${entry%%|*}, ${command#*|}: the board received other lines (old <, new >)"
        diff "$here/old/received.lines" "$here/new/received.lines" | grep '^[<>]' | head -n 8
    done
done
total=$((${#modes[@]} * ${#commands[@]}))
echo "compared $total commands: $differing parts differ"
[ "$differing" -eq 0 ]
