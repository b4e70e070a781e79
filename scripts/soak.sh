#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The long run of the controller's simulation: random seeds for N minutes (10 unless given),
# each a batch of generated sequences of the user's acts and the boards' misdeeds. A failure
# prints its seed and the shrunk sequence, which becomes a row of tests/sim/regressions.txt;
# replay the seed with --seed. --strict generates also what shows a known open fault and fails
# on every rule (GIMBAL_SIM_STRICT); --verbose prints the rates and counts of what was made.
# Usage: scripts/soak.sh [--minutes N] [--failures N] [--strict] [--verbose]
#        scripts/soak.sh --seed SEED    (replays one seed, as the failing run did)
# Runs build/tests/tst_simulation (or $BUILD_DIR's); build it first with scripts/build.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
minutes=10
failures=3
seed=
while [ $# -gt 0 ]; do
    case "$1" in
    --minutes) minutes=$2; shift 2 ;;
    --failures) failures=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --strict) export GIMBAL_SIM_STRICT=1; shift ;;
    --verbose) export GIMBAL_SIM_VERBOSE=1; shift ;;
    -h | --help) sed -n '3,10p' "$0"; exit 0 ;;
    *) echo "soak.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
suite=$build_dir/tests/tst_simulation
[ -x "$suite" ] || { echo "soak.sh: $suite is not built" >&2; exit 2; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export QT_QPA_PLATFORM=offscreen GIMBAL_SIM_FAILURES=$failures
if [ -n "$seed" ]; then
    GIMBAL_SIM_SEED=$seed tests/support/isolated.sh "$scratch/run" "$suite" fixedSeeds
else
    # Qt Test's watchdog ends a test function after 5 minutes unless told otherwise.
    GIMBAL_SIM_SECONDS=$((minutes * 60)) QTEST_FUNCTION_TIMEOUT=$(((minutes * 60 + 600) * 1000)) \
        tests/support/isolated.sh "$scratch/run" "$suite" \
        randomSeeds -maxwarnings 0
fi
