#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs one test with runtime, temporary, data and configuration folders of its own, made fresh
# inside the build tree: tests running in parallel or in any order cannot see each other's
# notes, locks or history, and nothing is left outside the build folder.
# Usage: isolated.sh SCRATCH-FOLDER COMMAND [ARGUMENT…]
scratch=$1
shift
rm -rf "$scratch"
mkdir -p "$scratch" || exit 1
# The temporary folder is shared like /tmp, so a test that drops privileges can still use it.
mkdir -m 1777 "$scratch/tmp" || exit 1
mkdir -m 700 "$scratch/runtime" "$scratch/data" "$scratch/config" "$scratch/state" || exit 1
export TMPDIR="$scratch/tmp" XDG_RUNTIME_DIR="$scratch/runtime" XDG_DATA_HOME="$scratch/data" \
    XDG_CONFIG_HOME="$scratch/config" XDG_STATE_HOME="$scratch/state"
"$@"
status=$?
# A failed test keeps its folders for a look; a passing one leaves nothing.
[ "$status" -ne 0 ] || rm -rf "$scratch"
exit "$status"
