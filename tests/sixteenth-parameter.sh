#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Adds a sixteenth parameter to the table in a scratch copy of the sources (a row, with what it
# does, and the count, nothing else), builds the simulator, gimbal-cli and the bash completion from it, and
# checks that all of them follow: the report, read, set --write, save, load, the profile rules
# and the completion. Usage: sixteenth-parameter.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
source_dir=$1
scratch=$2
# shellcheck source=/dev/null
source "$source_dir/scripts/lib/poll.sh"

rm -rf "$scratch"
mkdir -p "$scratch/src" "$scratch/run"
for part in CMakeLists.txt LICENSE cmake protocol link session profiles control tools ui app docs packaging translations scripts; do
    cp -r "$source_dir/$part" "$scratch/src/"
done

table=$scratch/src/protocol/parametertable.cpp
header=$scratch/src/protocol/parametertable.h
sed -i 's/inline constexpr int ParameterCount = 15;/inline constexpr int ParameterCount = 16;/' "$header"
grep -q 'ParameterCount = 16;' "$header" || { echo "FAIL: could not raise ParameterCount" >&2; exit 1; }
# The new row goes last, before the end of the table's rows.
awk '/^constexpr Parameter rows\[\] = \{/ { inRows = 1 }
     inRows && /^\};/ {
         print "    integerParameter({\"yawFollowRate\", \"YawFollowspinBox\", QT_TRANSLATE_NOOP(\"MainWindow\", \"Yaw follow rate\")},"
         print "        {QT_TRANSLATE_NOOP(\"ParameterHelp\", \"How fast the camera follows the frame as it turns.\"), Unit::None, nullptr},"
         print "        1, 0, 100),"
         inRows = 0
     }
     { print }' "$table" >"$table.new"
mv "$table.new" "$table"
grep -q yawFollowRate "$table" || { echo "FAIL: could not add the row" >&2; exit 1; }

cmake -S "$scratch/src" -B "$scratch/build" -DBUILD_TESTING=OFF -DCMAKE_BUILD_TYPE=Debug \
    >"$scratch/configure.log"
cmake --build "$scratch/build" --parallel 2 --target gimbal-sim gimbal-cli gimbal-cli-completion \
    >"$scratch/build.log" || { tail -40 "$scratch/build.log" >&2; exit 1; }

export XDG_RUNTIME_DIR=$scratch/run TMPDIR=$scratch/run
cli=$scratch/build/tools/cli/gimbal-cli
"$scratch/build/tools/sim/gimbal-sim" --state "$scratch/run/flash" --log "$scratch/run/sim.log" \
    >"$scratch/run/sim.out" &
simulator=$!
trap 'kill $simulator 2>/dev/null; wait $simulator 2>/dev/null' EXIT
wait_until 10 has_line "$scratch/run/sim.out" '^/dev/' || { echo "FAIL: no simulator" >&2; exit 1; }
port=$(head -n1 "$scratch/run/sim.out")

status=0
check() {
    local what=$1
    shift
    if "$@"; then echo "PASS: $what"; else echo "FAIL: $what" >&2; status=1; fi
}
run() { "$cli" --port "$port" --timeout 5 "$@"; }

run --log-traffic "$scratch/run/traffic.log" read >"$scratch/run/read.txt"
check "the simulator reports sixteen values and the marker" \
    has_line "$scratch/run/traffic.log" 'RX "(-?[0-9]+ ){16}100\\r'
"$cli" help yawFollowRate >"$scratch/run/help.txt"
check "help explains it" has_line "$scratch/run/help.txt" '^ +How fast the camera follows the frame'
check "help gives its range" has_line "$scratch/run/help.txt" '^ +Range 0 to 100, in steps of 1; no unit'
check "read lists the new parameter" has_line "$scratch/run/read.txt" '^yawFollowRate +0 +0$'
check "set --write takes it" run set yawFollowRate=42 --write
check "the simulator keeps it in flash" has_line "$scratch/run/flash" '^yawFollowRate 42$'
check "save writes it" run save "$scratch/run/tuned.json"
check "the profile holds it" has_line "$scratch/run/tuned.json" '"yawFollowRate": 42'
cat >"$scratch/run/fifteen.json" <<'PROFILE'
{"format": "gimbal-config-profile", "version": 1, "saved": "2026-01-01T00:00:00Z",
  "parameters": {"gyroPitchKp": 21000, "gyroPitchKi": 295, "gyroPitchKd": 11000,
  "gyroRollKp": 17000, "gyroRollKi": 305, "gyroRollKd": 9000, "maxPWMmotorPitch": 100,
  "maxPWMmotorRoll": 101, "minRCPitch": -40, "maxRCPitch": 40, "minRCRoll": -20,
  "maxRCRoll": 20, "angleOffsetRoll": -150, "angleOffsetPitch": 250, "accTimeConstant": 6}}
PROFILE
set +e
run load "$scratch/run/fifteen.json" 2>"$scratch/run/load-fifteen.err"
loaded=$?
set -e
check "a profile without it is refused" [ $loaded -eq 2 ]
check "naming it" has_line "$scratch/run/load-fifteen.err" "'yawFollowRate' is missing"
check "a profile with it loads" run load "$scratch/run/tuned.json"
check "the bash completion offers it" \
    has_line "$scratch/build/tools/cli/gimbal-cli.bash-completion" 'accTimeConstant yawFollowRate"'
exit $status
