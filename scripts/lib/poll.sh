# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the test scripts (also inside the real-adapter guest).

# wait_until SECONDS COMMAND...: polls until the command succeeds or the time is up.
wait_until() {
    local deadline=$(($(date +%s%N) + $1 * 1000000000))
    shift
    until "$@"; do
        [ "$(date +%s%N)" -lt $deadline ] || return 1
        sleep 0.05
    done
}

# has_line FILE PATTERN: whether FILE has a line matching the extended regular expression.
has_line() { grep -qE "$2" "$1" 2>/dev/null; }
