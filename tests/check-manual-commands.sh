#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks gimbal-cli's manual page against its command table: the COMMANDS section has an entry
# for each command and for no other, and each entry's first line names exactly the command's
# own options (the options every command takes may be named too).
# Usage: check-manual-commands.sh COMMAND_NAMES_PROGRAM MANUAL.scd
set -uo pipefail
program=$1
manual=$2
shared=" --port --timeout --log-traffic "

# The entries' first lines: "*name* ...", between "# COMMANDS" and the next heading.
entries=$(awk '/^# / { inCommands = ($0 == "# COMMANDS") } inCommands && /^\*[a-z]+\*/' "$manual")
status=0
fail() { echo "$manual: $*" >&2; status=1; }

table_names=$("$program" names)
for name in $table_names; do
    grep -q "^\*$name\*" <<<"$entries" || fail "no entry for the command $name"
done
while read -r line; do
    name=${line#\*}
    name=${name%%\**}
    [[ " $table_names " == *" $name "* ]] || fail "an entry for $name, which is no command"
done <<<"$entries"

while read -r name own; do
    line=$(grep "^\*$name\*" <<<"$entries" | head -n1)
    named=$(grep -o '\*--[a-z-]*\*' <<<"$line" | tr -d '*' | sort -u | tr '\n' ' ')
    for option in $own; do
        [[ " $named " == *" $option "* ]] || fail "the entry for $name does not name $option"
    done
    for option in $named; do
        [[ " $own " == *" $option "* || $shared == *" $option "* ]] ||
            fail "the entry for $name names $option, which it does not take"
    done
done < <("$program" table)
[ $status -eq 0 ] && echo "the manual page describes every command as the table does"
exit $status
