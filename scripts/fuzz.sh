#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the reply-parser fuzzer with clang and runs it for $FUZZ_SECONDS (default 30) from the
# committed seeds. New inputs go to a scratch corpus, never into the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-fuzz}
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DGIMBAL_FUZZ=ON -DGIMBAL_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined" >/dev/null
cmake --build "$build_dir" --target fuzz_reply --parallel "$(nproc)"
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
"$build_dir/tests/fuzz/fuzz_reply" -max_total_time="${FUZZ_SECONDS:-30}" -max_len=4096 \
    -print_final_stats=1 -artifact_prefix="$build_dir/" "$corpus" tests/fuzz/seeds 2>&1 |
    tail -n 12
