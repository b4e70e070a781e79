#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from an existing build directory and proves the install rules by
# installing into scratch prefixes, then runs the installed programs once.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
build_dir=$(realpath "${1:-build}")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

cmake --install "$build_dir" --prefix "$scratch/prefix" >/dev/null
app_id=org.gimbalconfig.GimbalConfig
for file in bin/gimbal-config bin/gimbal-cli bin/gimbal-sim \
    share/applications/$app_id.desktop share/metainfo/$app_id.metainfo.xml \
    share/icons/hicolor/16x16/apps/gimbal-config.png share/icons/hicolor/128x128/apps/gimbal-config.png \
    share/icons/hicolor/scalable/apps/gimbal-config.svg share/bash-completion/completions/gimbal-cli \
    share/man/man1/gimbal-config.1.gz share/man/man1/gimbal-cli.1.gz share/man/man1/gimbal-sim.1.gz \
    share/doc/gimbal-config/copyright share/doc/gimbal-config/changelog.Debian.gz \
    lib/udev/rules.d/69-gimbal-config.rules; do
    [ -e "$scratch/prefix/$file" ] || { echo "install is missing $file" >&2; exit 1; }
done
"$scratch/prefix/bin/gimbal-cli" --version >/dev/null
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$scratch/prefix/bin/gimbal-config" --version >/dev/null

# The manuals render without a warning; the desktop entry and the metainfo validate.
for page in "$scratch"/prefix/share/man/man1/*.1.gz; do
    warnings=$(zcat "$page" | groff -man -ww -z 2>&1)
    [ -z "$warnings" ] || { echo "$page: $warnings" >&2; exit 1; }
done
desktop-file-validate "$scratch/prefix/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$scratch/prefix/share/metainfo/$app_id.metainfo.xml"

(cd "$build_dir" && cpack -G DEB -B "$scratch/package" >/dev/null)
package=$(ls "$scratch"/package/*.deb | grep -v -- -dbgsym)
dpkg-deb --field "$package" Depends
dpkg-deb -x "$package" "$scratch/root"
[ -x "$scratch/root/usr/bin/gimbal-config" ] || { echo "package lacks gimbal-config" >&2; exit 1; }
[ -f "$scratch/root/usr/lib/udev/rules.d/69-gimbal-config.rules" ] ||
    { echo "package lacks the udev rules" >&2; exit 1; }
"$scratch/root/usr/bin/gimbal-cli" --help >/dev/null

# No lintian error or warning; what remains of the pedantic and informational tags is listed.
lintian_output=$(lintian --pedantic --info --display-info "$package" 2>&1 || true)
echo "$lintian_output"
if grep -qE '^[EW]: ' <<<"$lintian_output"; then
    echo "lintian reports errors or warnings" >&2
    exit 1
fi
# As root: a real install and purge on this system, leaving nothing behind.
install_and_purge() {
    dpkg -i "$package" >/dev/null
    /usr/bin/gimbal-cli --version >/dev/null
    dpkg --purge gimbal-config >/dev/null
}
if [ "$(id -u)" -eq 0 ] && ! dpkg-query -W gimbal-config >/dev/null 2>&1; then
    # dpkg fails at once on a lock another step holds: under the package lock.
    with_package_lock install_and_purge
    for file in $(dpkg-deb -c "$package" | awk '{print $6}' | sed 's|^\.||' | grep -v '/$'); do
        [ ! -e "$file" ] || { echo "purge left $file behind" >&2; exit 1; }
    done
fi
echo "package $(basename "$package") installs cleanly"
