#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every figure in bench/README.md, measured on a private Xvfb: codec speed, start-up against the
# floor program (also in Chinese), the port list, a command-line read, idle cost, reply and edit
# latency.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh -DGIMBAL_BENCH=ON >/dev/null
build=build
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT

Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
until [ -s "$work/display" ]; do sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM
# No session bus here: without one, libdbus would try to autolaunch a bus through the X server
# and Qt's accessibility bridge can wait on that for many seconds.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session-bus
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

echo "== codec"
"$build/bench/bench_codec" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true |
    grep -E 'median|regex/ours' || true
echo "== start-up, floor program (A) against gimbal-config (B)"
"$build/bench/harness/startup-timer" "${RUNS:-11}" -- "$build/bench/floor/floor-window" -- \
    "$build/app/gimbal-config" | tail -n 3
echo "== start-up in Simplified Chinese"
LANG=zh_CN.UTF-8 LANGUAGE= "$build/bench/harness/startup-timer" "${RUNS:-11}" -- \
    "$build/bench/floor/floor-window" -- "$build/app/gimbal-config" | tail -n 3
echo "== port list"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_portlist" 201
echo "== history dialog, 1,000 entries"
"$build/bench/bench_historydialog" 21
echo "== timeline: opening 1,000 of 5,000 entries; a zoom and a pan of 5,000 points"
"$build/bench/bench_timeline" 11
echo "== save settings to a file"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_savesettings" 21
echo "== edits under a flood"
QT_QPA_PLATFORM=offscreen "$build/bench/bench_flood" 10
echo "== gimbal-cli read"
bash bench/cli-read.sh "$build"
echo "== gimbal-cli find"
bash bench/cli-find.sh "$build"
echo "== latency"
"$build/bench/harness/latency-probe" 50
echo "== idle"
bash bench/idle-cost.sh "$build"
