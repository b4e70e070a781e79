#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Wall time of `gimbal-cli find` as a whole process over SILENT silent simulated controllers
# (default 2) and one that answers, each probed for up to TIMEOUT seconds (default 2): the
# median and the slowest of RUNS runs (default 5). Expect about the silent ports times the
# time-out plus one read.
set -euo pipefail
build=${1:-build}
runs=${RUNS:-5}
silent=${SILENT:-2}
timeout=${TIMEOUT:-2}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

ports=()
start_simulator() { # start_simulator NAME [OPTION...]
    local name=$1
    shift
    "$build/tools/sim/gimbal-sim" "$@" >"$work/$name.out" &
    until [ -s "$work/$name.out" ]; do sleep 0.05; done
    ports+=(--port "$(head -n 1 "$work/$name.out")")
}
for ((i = 0; i < silent; i++)); do start_simulator "silent$i" --silent; done
start_simulator answering
cli=$build/tools/cli/gimbal-cli

"$cli" find "${ports[@]}" --timeout "$timeout" >/dev/null 2>&1
TIMEFORMAT=%3R
for ((i = 0; i < runs; i++)); do
    { time "$cli" find "${ports[@]}" --timeout "$timeout" >/dev/null 2>/dev/null; } 2>&1
done | sort -n >"$work/times"
median=$(sed -n "$(((runs + 1) / 2))p" "$work/times")
slowest=$(tail -n 1 "$work/times")
echo "gimbal-cli find, $((silent + 1)) ports ($silent silent, --timeout $timeout):" \
    "median $(awk "BEGIN{print $median*1000}") ms, slowest $(awk "BEGIN{print $slowest*1000}") ms ($runs runs)"
