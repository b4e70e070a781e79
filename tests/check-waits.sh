#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails when a test lets time pass without saying what for: QTest::qWait, sleep() and
# std::this_thread::sleep_for belong in support/waits.h alone, whose helpers name the reason
# (nothing happens, the spacing is the case, a picture settles). Usage: check-waits.sh TESTS_DIR
set -uo pipefail
cd "$1" || exit 2
found=$(grep -rnE 'QTest::qWait\(|QThread::(m|u)?sleep\(|this_thread::sleep_for|\busleep\(' \
    --include='*.cpp' --include='*.h' . | grep -v '^\./support/waits\.h:')
if [ -n "$found" ]; then
    echo "waits that do not say what for (use support/waits.h, or wait on a signal):" >&2
    echo "$found" >&2
    exit 1
fi
echo "every wait in the tests says what for"
