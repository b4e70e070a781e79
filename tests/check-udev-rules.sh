#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a udev rules file: with `udevadm verify` where udev has it, and always with a strict
# check of our own (every line a comment, blank, a label or comma-separated KEY op "value"
# pairs; every GOTO has its LABEL; vendor and product ids are four hex digits).
set -euo pipefail
rules=$1
status=0
if udevadm verify --help >/dev/null 2>&1; then
    udevadm verify --no-style "$rules" || status=1
fi
pair='[A-Z_]+(\{[A-Za-z_]+\})?(==|!=|=|\+=)"[^"]*"'
labels=$(sed -n 's/^LABEL="\([^"]*\)"$/\1/p' "$rules")
line_number=0
while IFS= read -r line; do
    line_number=$((line_number + 1))
    [[ -z $line || $line =~ ^# ]] && continue
    if ! [[ $line =~ ^$pair(,\ $pair)*$ ]]; then
        echo "$rules:$line_number: not a rule: $line" >&2
        status=1
    fi
    if [[ $line =~ GOTO=\"([^\"]*)\" ]] && ! grep -qx "${BASH_REMATCH[1]}" <<<"$labels"; then
        echo "$rules:$line_number: GOTO without its LABEL" >&2
        status=1
    fi
    if [[ $line =~ idVendor\}==\"([^\"]*)\".*idProduct\}==\"([^\"]*)\" ]]; then
        for id in "${BASH_REMATCH[1]}" "${BASH_REMATCH[2]}"; do
            [[ $id =~ ^[0-9a-f]{4}$ ]] || { echo "$rules:$line_number: bad id $id" >&2; status=1; }
        done
    fi
done <"$rules"
[ $status -eq 0 ] && echo "$rules: well formed"
exit $status
