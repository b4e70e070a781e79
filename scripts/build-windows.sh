#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds the Windows programs and tests with mingw-w64 against Qt for Windows (made once
# by build-windows-qt.sh and cached), installs them with their DLLs and plugins into
# build-windows/stage, and makes the NSIS installer and the portable zip in build-windows/.
# With --tools, only installs what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-windows}
source scripts/lib/packages.sh
source scripts/lib/steps.sh "windows: "

step "tools"
packages=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 nsis dpkg-dev ninja-build zip
    qt6-base-dev qt6-base-dev-tools qt6-l10n-tools qt6-translations-l10n cmake icoutils)
install_missing "${packages[@]}"
step_done
[ "${1:-}" != --tools ] || exit 0

step "Qt for Windows (built once, then cached)"
qt_prefix=$(bash scripts/build-windows-qt.sh | tail -n 1)
echo "   $qt_prefix"
step_done

step "configure and build"
mkdir -p "$build_dir"
log=$build_dir/build.log
source scripts/lib/compiler-cache.sh
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    ${compiler_cache_args[@]+"${compiler_cache_args[@]}"} \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/packaging/windows/mingw-toolchain.cmake" \
    -DCMAKE_PREFIX_PATH="$qt_prefix" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake -DBUILD_TESTING=ON \
    -DCMAKE_INSTALL_PREFIX="$PWD/$build_dir/stage" >"$log" 2>&1 ||
    { tail -30 "$log" >&2; exit 1; }
cmake --build "$build_dir" --parallel "$(nproc)" >>"$log" 2>&1 ||
    { grep -B3 -A12 -E 'error|Error' "$log" | tail -60 >&2; exit 1; }
grep -i 'warning' "$log" | grep -v -- '-Wno' || true
step_done

step "stage, installer and zip"
rm -rf "$build_dir/stage"
cmake --install "$build_dir" --strip >/dev/null
# Beside the installed programs, the tests that run on Windows, with the test library.
mkdir -p "$build_dir/stage-tests"
cp -r "$build_dir"/stage/. "$build_dir/stage-tests/"
cp "$qt_prefix/bin/Qt6Test.dll" "$build_dir/stage-tests/"
find "$build_dir/tests" -maxdepth 1 -name 'tst_*.exe' -exec cp {} "$build_dir/stage-tests/" \;
# The probe the Wine checks load into the installed program, in a plug-in folder of its own.
mkdir -p "$build_dir/stage-tests/probe-plugins/generic"
cp "$build_dir"/tests/probe-plugins/generic/*accessibility-probe.dll \
    "$build_dir/stage-tests/probe-plugins/generic/"
x86_64-w64-mingw32-strip "$build_dir"/stage-tests/*.exe "$build_dir/stage-tests/Qt6Test.dll" \
    "$build_dir"/stage-tests/probe-plugins/generic/*.dll
(cd "$build_dir" && cpack -G "NSIS;ZIP" >cpack.log 2>&1) ||
    { tail -30 "$build_dir/cpack.log" >&2; exit 1; }
ls -l "$build_dir"/gimbal-config-*-windows-x64.{exe,zip}
step_done
