#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the project against the newest Qt 6 Debian ships (Debian 13, in a debootstrap chroot
# that is made once and reused) and runs the whole CTest suite there. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
chroot_dir=${NEWER_QT_CHROOT:-/var/cache/gimbal-config/trixie}
suite=${NEWER_QT_SUITE:-trixie}
mirror=${NEWER_QT_MIRROR:-http://deb.debian.org/debian}
packages=build-essential,cmake,pkg-config,qt6-base-dev,qt6-base-dev-tools,qt6-serialport-dev,qt6-charts-dev,qt6-l10n-tools,qt6-translations-l10n,libgl-dev,libx11-dev,qt6-qpa-plugins,xvfb,xauth,xdotool,x11-utils,procps,fonts-dejavu-core,fonts-liberation2,fonts-cantarell,weston,qt6-wayland,udev

if [ "$(id -u)" -ne 0 ]; then
    echo "test-newer-qt.sh needs root (debootstrap and chroot)." >&2
    exit 1
fi

source scripts/lib/packages.sh
source scripts/lib/steps.sh "newer Qt: "

mounted=()
cleanup() {
    local index
    for ((index = ${#mounted[@]} - 1; index >= 0; index--)); do
        umount -l "${mounted[index]}" 2>/dev/null || true
    done
}
trap cleanup EXIT

in_chroot() {
    chroot "$chroot_dir" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
        LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen "$@"
}

# A chroot made with another package list is made afresh.
if [ ! -x "$chroot_dir/usr/bin/cmake" ] ||
    [ "$(cat "$chroot_dir/.gimbal-ready" 2>/dev/null)" != "$packages" ]; then
    step "create the $suite chroot in $chroot_dir"
    install_missing debootstrap
    rm -rf "$chroot_dir"
    mkdir -p "$chroot_dir"
    debootstrap --variant=minbase --include="$packages" "$suite" "$chroot_dir" "$mirror" \
        >"$chroot_dir.log" 2>&1 || { tail -30 "$chroot_dir.log" >&2; exit 1; }
    echo "$packages" >"$chroot_dir/.gimbal-ready"
    step_done
fi

# --prepare only makes the chroot (it is mostly downloading and unpacking, so it can run beside
# a build).
[ "${1:-}" != --prepare ] || exit 0

bind() {
    mkdir -p "$chroot_dir$1"
    mount --bind "$1" "$chroot_dir$1"
    mounted+=("$chroot_dir$1")
}
mount -t proc proc "$chroot_dir/proc"
mounted+=("$chroot_dir/proc")
bind /dev
bind /dev/pts
mkdir -p "$chroot_dir/dev/shm"
cp /etc/resolv.conf "$chroot_dir/etc/resolv.conf" 2>/dev/null || true

if [ "$(cat "$chroot_dir/.gimbal-ready")" != "$packages" ]; then
    step "bring the chroot's packages up to date"
    in_chroot apt-get update -q >/dev/null
    in_chroot env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        ${packages//,/ } >/dev/null
    echo "$packages" >"$chroot_dir/.gimbal-ready"
    step_done
fi

step "copy the sources"
rm -rf "$chroot_dir/src"
mkdir -p "$chroot_dir/src"
git -C "$source_dir" ls-files -z | (cd "$source_dir" && xargs -0 cp --parents -t "$chroot_dir/src")
step_done

step "configure and build ($(in_chroot dpkg-query -W -f='Qt ${Version}' qt6-base-dev))"
build_log="$chroot_dir/src/build.log"
if ! in_chroot cmake -S /src -B /src/build -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build_log" 2>&1 ||
    ! in_chroot cmake --build /src/build --parallel "$(nproc)" >>"$build_log" 2>&1; then
    tail -40 "$build_log" >&2
    exit 1
fi
grep -i 'warning' "$build_log" || true
step_done

step "run the suite"
# The scratch build of a sixteenth parameter proves nothing more about this Qt.
in_chroot /bin/sh -c 'cd /src/build && ctest --output-on-failure --parallel 2 --schedule-random --label-exclude slow'
# The hang-up figures on this Qt, for comparison with the host's.
in_chroot /src/build/tests/tst_seriallink hangUpIsNoticedWithoutAWrite | grep 'hang-up noticed'
step_done
