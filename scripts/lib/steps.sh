# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that work in steps: each step says how long it took, so that a slow
# CI run shows where the time went.
#   step TITLE       ends the step before (if any) and begins TITLE
#   step_done        ends the current step; harmless when none runs, so an EXIT trap may call
#                    it to show the time of the step that failed
#   steps_elapsed    seconds since the script sourced this file
# The argument given to `source`, if any, goes before every title, to tell nested scripts apart.
steps_started=$(date +%s)
step_started=$steps_started
step_title=
step_prefix=${1:-}

step() {
    step_done
    step_title=$1
    step_started=$(date +%s)
    echo "== $step_prefix$step_title"
}

step_done() {
    [ -n "$step_title" ] || return 0
    echo "   $step_prefix$step_title took $(($(date +%s) - step_started)) s ($(steps_elapsed) s in all)"
    step_title=
}

steps_elapsed() { echo $(($(date +%s) - steps_started)); }
