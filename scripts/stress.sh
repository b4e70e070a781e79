#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the whole suite of an existing build N times (default 3), pinned to two cores, beside
# `stress-ng --cpu 3` on the same two cores: what a loaded two-core CI machine does to timing.
# Usage: bash scripts/stress.sh [--runs N] [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/steps.sh "stress: "
runs=3
if [ "${1:-}" = --runs ]; then
    runs=$2
    shift 2
fi
build_dir=$(realpath "${1:-build}")
[ -f "$build_dir/CTestTestfile.cmake" ] || { echo "no test build in $build_dir" >&2; exit 1; }
install_missing stress-ng util-linux
cores=${STRESS_CORES:-0,1}
taskset -c "$cores" stress-ng --cpu 3 --timeout 0 --quiet &
load=$!
trap 'step_done; kill $load 2>/dev/null || true' EXIT
failed=0
for ((run = 1; run <= runs; run++)); do
    step "suite, run $run of $runs, on cores $cores beside stress-ng --cpu 3"
    (cd "$build_dir" && QT_QPA_PLATFORM=offscreen taskset -c "$cores" \
        ctest --output-on-failure --parallel 2 --schedule-random) || failed=$((failed + 1))
done
step_done
echo "$((runs - failed)) passed, $failed failed"
[ $failed -eq 0 ]
