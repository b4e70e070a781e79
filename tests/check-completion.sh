#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives gimbal-cli's bash completion the way bash would, with bash-completion's helpers stood
# in for, and checks what it offers.
set -uo pipefail
_init_completion() {
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
}
_filedir() { COMPREPLY=("<files${1:+ *.$1}>"); }
compopt() { :; }
# shellcheck source=/dev/null
source "$1"

status=0
expect() {
    local line=$1 wanted=$2
    read -ra COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _gimbal_cli
    local got="${COMPREPLY[*]}"
    if [[ $got != "$wanted" ]]; then
        echo "'$line': offered '$got', wanted '$wanted'" >&2
        status=1
    fi
}
expect "gimbal-cli " "ports find read set write calibrate save load diff history restore help"
expect "gimbal-cli --port ttyUSB0 s" "set save"
expect "gimbal-cli --p" "--port"
expect "gimbal-cli --port ttyUSB0 set gyroRollK" "gyroRollKp= gyroRollKi= gyroRollKd="
expect "gimbal-cli set accTimeConstant=3 max" "maxPWMmotorPitch= maxPWMmotorRoll= maxRCPitch= maxRCRoll="
expect "gimbal-cli set --w" "--write"
expect "gimbal-cli --timeout 5 load " "<files *.json>"
expect "gimbal-cli load --w" "--write"
expect "gimbal-cli write --" "--verify"
expect "gimbal-cli read --" "--json --explain"
expect "gimbal-cli ports --" "--json"
expect "gimbal-cli history --" "--json --csv --note"
expect "gimbal-cli history --c" "--csv"
expect "gimbal-cli restore 3 --w" "--write"
expect "gimbal-cli find --" "--port --timeout"
expect "gimbal-cli help gyroPitchK" "gyroPitchKp gyroPitchKi gyroPitchKd"
expect "gimbal-cli --log-traffic " "<files>"
[ $status -eq 0 ] && echo "completion offers what it should"
exit $status
