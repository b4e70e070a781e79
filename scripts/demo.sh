#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the window with its timeline and the simulator (nothing else) and opens the window on
# a simulated controller: every feature of the window works there.
set -euo pipefail
cd "$(dirname "$0")/.."

# The packages come first, so that the headless way suggested below is installed too.
bash scripts/install-deps.sh --programs

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found. To try it headless, on a virtual X server (xvfb-run, installed by" >&2
    echo "this script with the xvfb package), run:" >&2
    echo "    xvfb-run -a bash scripts/demo.sh" >&2
    exit 1
fi
echo "Building the window, its timeline and the simulator (a minute or two the first time)..."
BUILD_DIR=build-demo BUILD_TARGETS="gimbal-config gimbal-timeline gimbal-sim" bash scripts/build.sh \
    -DBUILD_TESTING=OFF

sim_output=$(mktemp)
build-demo/tools/sim/gimbal-sim --log "${TMPDIR:-/tmp}/gimbal-sim.log" >"$sim_output" &
sim_pid=$!
trap 'kill "$sim_pid" 2>/dev/null; wait "$sim_pid" 2>/dev/null; rm -f "$sim_output"' EXIT

for _ in $(seq 100); do
    [ -s "$sim_output" ] && break
    kill -0 "$sim_pid" 2>/dev/null || { echo "gimbal-sim did not start" >&2; exit 1; }
    sleep 0.05
done
device=$(head -n 1 "$sim_output")
echo "Simulated controller on $device (its log: ${TMPDIR:-/tmp}/gimbal-sim.log). Press Connect."
build-demo/app/gimbal-config --port "$device" "$@"
