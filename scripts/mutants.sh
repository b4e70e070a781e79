#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The simulation's mutation score: puts each plausible single fault of scripts/mutants.table
# into a scratch copy of the tree (this tree is never touched), builds, runs tst_simulation
# as the suite runs it (ctest) and says whether the simulation caught the fault. Slow (a
# build and a minute or more a mutant); not a CI step. Its figure is in bench/README.md.
# Usage: scripts/mutants.sh [--only "N M ..."] [--scratch DIR] [--jobs N]
set -euo pipefail
cd "$(dirname "$0")/.."
table=scripts/mutants.table
only=
scratch=
jobs=4
while [ $# -gt 0 ]; do
    case "$1" in
    --only) only=$2; shift 2 ;;
    --scratch) scratch=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    -h | --help) sed -n '3,7p' "$0"; exit 0 ;;
    *) echo "mutants.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
source scripts/lib/compiler-cache.sh
scratch=${scratch:-$(mktemp -d "${TMPDIR:-/tmp}/gimbal-mutants.XXXXXX")}
mkdir -p "$scratch/src" "$scratch/pristine"
# The tree as it is now, committed or not. Stamped now (-m): in a scratch used before, objects
# of the last mutant are newer than the tree's own times and would not be built again.
git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- -cf - | tar -xmf - -C "$scratch/src"
for file in $(python3 scripts/lib/mutate.py files "$table"); do
    mkdir -p "$scratch/pristine/$(dirname "$file")"
    cp "$scratch/src/$file" "$scratch/pristine/$file"
done
cmake -S "$scratch/src" -B "$scratch/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    ${compiler_cache_args[@]+"${compiler_cache_args[@]}"} > "$scratch/configure.log" 2>&1

build() { cmake --build "$scratch/build" --parallel "$jobs" --target tst_simulation \
    > "$scratch/build.log" 2>&1; }
simulate() { (cd "$scratch/build" && ctest -R '^tst_simulation$' --output-on-failure \
    > "$scratch/test.log" 2>&1); }
restore() {
    (cd "$scratch/pristine" && find . -type f) | while read -r file; do
        cp "$scratch/pristine/$file" "$scratch/src/$file"
    done
}
# What caught it: the test functions that failed, and the first rule broken.
caught_by() {
    local functions rule
    functions=$(grep -o 'FAIL!  : TestSimulation::[a-zA-Z]*' "$scratch/test.log" | sed 's/.*:://' |
        sort -u | paste -sd, -)
    rule=$(grep -m1 -o 'ms: .*' "$scratch/test.log" | cut -c5-80 || true)
    echo "${functions:-a timeout}${rule:+: $rule}"
}

build || { echo "mutants.sh: the tree does not build (see $scratch/build.log)" >&2; exit 1; }
simulate || { echo "mutants.sh: tst_simulation fails without a mutant (see $scratch/test.log)" >&2
    exit 1; }
caught=0 survived=0 unapplied=0
while read -r number words; do
    if [ -n "$only" ] && ! [[ " $only " == *" $number "* ]]; then continue; fi
    if ! why=$(python3 scripts/lib/mutate.py apply "$table" "$number" "$scratch/src"); then
        printf '%3s  does not apply  %s (%s)\n' "$number" "$words" "$why"
        unapplied=$((unapplied + 1))
        restore
        continue
    fi
    if ! build; then
        printf '%3s  does not build  %s\n' "$number" "$words"
        unapplied=$((unapplied + 1))
    elif simulate; then
        printf '%3s  survived        %s\n' "$number" "$words"
        survived=$((survived + 1))
    else
        printf '%3s  caught          %s -- %s\n' "$number" "$words" "$(caught_by)"
        caught=$((caught + 1))
    fi
    restore
done < <(python3 scripts/lib/mutate.py list "$table")
echo "caught $caught, survived $survived, not applied or not built $unapplied (scratch: $scratch)"
