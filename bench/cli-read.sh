#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Wall time of `gimbal-cli read` as a whole process against the simulated controller: the median
# and the slowest of RUNS runs (default 21), after one run to warm the disk cache. CLI names
# another gimbal-cli to time against the same simulator (an older build, to compare).
set -euo pipefail
build=${1:-build}
runs=${RUNS:-21}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

"$build/tools/sim/gimbal-sim" >"$work/sim.out" &
until [ -s "$work/sim.out" ]; do sleep 0.05; done
port=$(head -n 1 "$work/sim.out")
cli=${CLI:-$build/tools/cli/gimbal-cli}

"$cli" --port "$port" read >/dev/null
# Bash's own clock, so no extra process is timed along.
TIMEFORMAT=%3R
for ((i = 0; i < runs; i++)); do
    { time "$cli" --port "$port" read >/dev/null; } 2>&1
done | sort -n >"$work/times"
median=$(sed -n "$(((runs + 1) / 2))p" "$work/times")
slowest=$(tail -n 1 "$work/times")
echo "gimbal-cli read: median $(awk "BEGIN{print $median*1000}") ms, slowest $(awk "BEGIN{print $slowest*1000}") ms ($runs runs)"
