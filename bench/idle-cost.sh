#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# CPU clock ticks gimbal-config uses over 10 s while connected to an idle simulated controller,
# and over 10 s after that controller's device has vanished. Needs $DISPLAY (see run-all.sh).
set -euo pipefail
build=${1:-build}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
wait_for() { until grep -q "$2" "$1" 2>/dev/null; do sleep 0.1; done; }

"$build/tools/sim/gimbal-sim" >"$work/sim.out" &
sim=$!
until [ -s "$work/sim.out" ]; do sleep 0.05; done
"$build/app/gimbal-config" --port "$(head -n 1 "$work/sim.out")" --log-traffic "$work/traffic.log" &
config=$!
until window=$(xdotool search --onlyvisible --name '^GUI-1\.4$' 2>/dev/null | head -n 1) && [ -n "$window" ]; do
    sleep 0.1
done
xdotool mousemove --window "$window" 380 141 click 1
wait_for "$work/traffic.log" 'RX "20000'
sleep 1

before=$(ticks $config)
sleep 10
connected=$(($(ticks $config) - before))

kill $sim
wait $sim 2>/dev/null || true
sleep 1
before=$(ticks $config)
sleep 10
vanished=$(($(ticks $config) - before))
echo "idle cost over 10 s ($(getconf CLK_TCK) ticks/s): connected and idle $connected ticks; device vanished $vanished ticks"
