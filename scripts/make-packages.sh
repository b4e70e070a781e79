#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds what users install, into dist/: the Debian package (from a release build of its own in
# build-release/) and the Windows installer and zip (build-windows.sh). Installs the tools it
# needs first, so run it as root. --no-windows makes the Debian package alone.
set -euo pipefail
cd "$(dirname "$0")/.."
windows=yes
case "${1:-}" in
"") ;;
--no-windows) windows=no ;;
*)
    echo "usage: $0 [--no-windows]" >&2
    exit 2
    ;;
esac
out=dist
build_dir=build-release

bash scripts/install-deps.sh --packaging
# The tools of the Windows build come first, while no long build holds the machine.
[ $windows = no ] || bash scripts/build-windows.sh --tools

echo "== the Debian package"
BUILD_DIR=$build_dir BUILD_TYPE=Release bash scripts/build.sh -DBUILD_TESTING=OFF >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$build_dir" && cpack -G DEB -B "$work" >/dev/null)
mkdir -p "$out"
# The debug symbols stay behind: they are for developers, not for installing.
find "$work" -maxdepth 1 -name '*.deb' ! -name '*-dbgsym*' -exec cp {} "$out/" \;

if [ $windows = yes ]; then
    echo "== the Windows installer and zip"
    BUILD_DIR=build-windows bash scripts/build-windows.sh
    cp build-windows/gimbal-config-*-windows-x64.exe build-windows/gimbal-config-*-windows-x64.zip \
        "$out/"
fi
ls -l "$out"
