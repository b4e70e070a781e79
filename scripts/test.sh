#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and runs every test: the suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, a short fuzzing run and the package build.
set -euo pipefail
cd "$(dirname "$0")/.."
export QT_QPA_PLATFORM=offscreen

source scripts/lib/steps.sh ""
# A failed step says how long it ran, too.
trap step_done EXIT

step "install what is missing"
bash scripts/install-deps.sh

step "format"
bash scripts/check-format.sh

step "build"
bash scripts/build.sh -DGIMBAL_BENCH=ON

step "test"
# In a random order: no test may depend on what another left behind.
(cd build && ctest --output-on-failure --parallel 2 --schedule-random)

step "the programs alone: no tests, no X11 development files"
BUILD_DIR=build-portable bash scripts/build.sh -DBUILD_TESTING=OFF \
    -DCMAKE_DISABLE_FIND_PACKAGE_X11=TRUE

step "fuzz the reply parser for ${FUZZ_SECONDS:-30} s"
BUILD_DIR=build-fuzz bash scripts/fuzz.sh

step "package and install into a scratch prefix"
bash scripts/package-check.sh build

step "build with sanitizers"
BUILD_DIR=build-asan BUILD_TYPE=Debug bash scripts/build.sh -DGIMBAL_SANITIZE=ON -DGIMBAL_BENCH=OFF

step "test with sanitizers (without the scratch builds labelled slow, which are not sanitized)"
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS="suppressions=$PWD/../tests/lsan.supp:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --output-on-failure --parallel 2 --label-exclude slow)
step_done
echo "All tests passed."
