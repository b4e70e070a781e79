#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from an existing build directory and proves the install rules by
# installing into scratch prefixes, then runs the installed programs once.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
for file in bin/gimbal-config bin/gimbal-cli bin/gimbal-sim \
    share/applications/gimbal-config.desktop share/icons/hicolor/64x64/apps/gimbal-config.png \
    lib/udev/rules.d/69-gimbal-config.rules; do
    [ -e "$scratch/prefix/$file" ] || { echo "install is missing $file" >&2; exit 1; }
done
"$scratch/prefix/bin/gimbal-cli" --version >/dev/null
QT_QPA_PLATFORM=offscreen "$scratch/prefix/bin/gimbal-config" --version >/dev/null

(cd "$build_dir" && cpack -G DEB -B "$scratch/package" >/dev/null)
package=$(ls "$scratch"/package/*.deb)
dpkg-deb --field "$package" Depends
dpkg-deb -x "$package" "$scratch/root"
[ -x "$scratch/root/usr/bin/gimbal-config" ] || { echo "package lacks gimbal-config" >&2; exit 1; }
[ -f "$scratch/root/usr/lib/udev/rules.d/69-gimbal-config.rules" ] ||
    { echo "package lacks the udev rules" >&2; exit 1; }
"$scratch/root/usr/bin/gimbal-cli" --help >/dev/null
echo "package $(basename "$package") installs cleanly"
