#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian 12 guest for the real-adapter test: a root file system image, its kernel and
# initrd, in the directory given. The guest boots straight into gimbal-guest-test.service, which
# mounts the host's share, runs its run-checks.sh and powers off. Needs root (debootstrap).
set -euo pipefail
out=$1
mirror=${GUEST_MIRROR:-http://deb.debian.org/debian}
# The package's own dependencies are here too: the guest has no network, so `dpkg -i` of the
# package under test must find them installed.
packages=linux-image-amd64,systemd,systemd-sysv,libpam-systemd,udev,kmod,dbus,modemmanager,procps,psmisc,usbutils,
packages+=xvfb,xauth,xdotool,x11-utils,fonts-dejavu-core,
packages+=libqt6core6,libqt6gui6,libqt6widgets6,libqt6serialport6,libqt6charts6,qt6-qpa-plugins,libstdc++6

root=$out/root
rm -rf "$out"
mkdir -p "$root"
debootstrap --variant=minbase --include="$packages" bookworm "$root" "$mirror" \
    >"$out/debootstrap.log" 2>&1 || { tail -30 "$out/debootstrap.log" >&2; exit 1; }

echo gimbal-guest >"$root/etc/hostname"
echo '/dev/vda / ext4 rw,noatime 0 1' >"$root/etc/fstab"
mkdir -p "$root/mnt/share"
cat >"$root/etc/systemd/system/gimbal-guest-test.service" <<'UNIT'
[Unit]
Description=gimbal-config real-adapter checks
After=systemd-udevd.service ModemManager.service dbus.service
Wants=ModemManager.service

[Service]
Type=oneshot
StandardOutput=journal+console
StandardError=journal+console
ExecStartPre=/bin/mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 share /mnt/share
ExecStart=/bin/bash /mnt/share/run-checks.sh
ExecStopPost=/bin/systemctl --no-block poweroff --force

[Install]
WantedBy=multi-user.target
UNIT
ln -sf /etc/systemd/system/gimbal-guest-test.service \
    "$root/etc/systemd/system/multi-user.target.wants/gimbal-guest-test.service"
# Nothing waits for a network the guest does not have, and no login prompt is needed.
for unit in getty@tty1.service serial-getty@ttyS0.service systemd-networkd-wait-online.service \
    apt-daily.timer apt-daily-upgrade.timer e2scrub_all.timer fstrim.timer; do
    ln -sf /dev/null "$root/etc/systemd/system/$unit"
done

cp -L "$root/vmlinuz" "$out/vmlinuz"
cp -L "$root/initrd.img" "$out/initrd.img"
rm -rf "$root/var/cache/apt/archives/"*.deb
mkfs.ext4 -q -F -L guest -d "$root" "$out/root.img" 3G
rm -rf "$root"
