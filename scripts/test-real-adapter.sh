#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The package on a real kernel with a real USB-serial driver: boots a Debian 12 guest under
# QEMU with an emulated FTDI FT232 (usb-serial, driven by the guest's ftdi_sio) whose far end is
# gimbal-sim on this host, installs the .deb there and runs scripts/real-adapter/run-checks.sh,
# plugging and pulling the adapter over QMP when the guest asks. Needs root.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
cache_root=${GIMBAL_CACHE:-/var/cache/gimbal-config}
build_dir=${BUILD_DIR:-build}

if [ "$(id -u)" -ne 0 ]; then
    echo "test-real-adapter.sh needs root (debootstrap for the guest image)." >&2
    exit 1
fi

source scripts/lib/packages.sh
source scripts/lib/steps.sh "real adapter: "

step "tools"
install_missing qemu-system-x86 debootstrap socat e2fsprogs cmake
step_done

# The image is rebuilt whenever the script that makes it (and so its package list) changes.
image_key=$(sha256sum scripts/real-adapter/guest-image.sh | cut -c1-12)
image=$cache_root/guest-$image_key
if [ ! -e "$image/root.img" ]; then
    step "build the guest image in $image"
    rm -rf "$cache_root"/guest-*
    mkdir -p "$cache_root"
    bash scripts/real-adapter/guest-image.sh "$image.partial"
    mv "$image.partial" "$image"
    step_done
fi

# --prepare only makes the guest image (mostly downloading and unpacking).
[ "${1:-}" != --prepare ] || exit 0

step "the package under test"
if [ ! -e "$build_dir/CMakeCache.txt" ]; then
    bash scripts/build.sh -DBUILD_TESTING=OFF >/dev/null
fi
work=$(mktemp -d /tmp/real-adapter.XXXXXX)
share=$work/share
mkdir -p "$share/requests" "$share/replies"
(cd "$build_dir" && cpack -G DEB -B "$work/package" >/dev/null)
cp "$(ls "$work"/package/*.deb | grep -v -- -dbgsym)" "$share/"
cp scripts/real-adapter/run-checks.sh scripts/lib/poll.sh "$share/"
ls "$share"/*.deb
step_done

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${KEEP_REAL_ADAPTER_WORK:-}" ] || rm -rf "$work"
}
trap cleanup EXIT

# Nested KVM can hang right after the kernel is loaded: use it only when a probe boot reaches
# the kernel's own messages (a deliberate panic ends it), else emulate (TCG).
accelerator=tcg
if [ -w /dev/kvm ]; then
    step "probe KVM"
    timeout 15 qemu-system-x86_64 -accel kvm -m 256 -nodefaults -display none -no-reboot \
        -kernel "$image/vmlinuz" -append "console=ttyS0 panic=-1 init=/nonexistent" \
        -serial "file:$work/kvm-probe.log" >/dev/null 2>&1 || true
    grep -q 'Kernel panic' "$work/kvm-probe.log" 2>/dev/null && accelerator=kvm
    echo "   KVM: $([ $accelerator = kvm ] && echo works || echo hangs or is missing, using TCG)"
    step_done
fi

step "start gimbal-sim as the adapter's far end"
: >"$share/sim-state.txt"
"$build_dir/tools/sim/gimbal-sim" --log "$share/sim.log" --state "$share/sim-state.txt" \
    >"$work/sim.out" 2>"$work/sim.err" &
pids+=($!)
deadline=$((SECONDS + 10))
until [ -s "$work/sim.out" ]; do
    [ $SECONDS -lt $deadline ] || { echo "gimbal-sim did not start" >&2; exit 1; }
    sleep 0.05
done
line=$(head -n 1 "$work/sim.out")
echo "   $line"
step_done

step "boot the guest ($accelerator)"
qmp_socket=$work/qmp.sock
qemu-system-x86_64 -accel "$accelerator" -m 1536 -smp 2 -display none -no-reboot -nic none \
    -kernel "$image/vmlinuz" -initrd "$image/initrd.img" \
    -append "root=/dev/vda rw console=ttyS0 panic=-1 systemd.show_status=0 quiet" \
    -drive "file=$image/root.img,if=virtio,format=raw,snapshot=on" \
    -virtfs "local,path=$share,mount_tag=share,security_model=none,id=share" \
    -device qemu-xhci,id=xhci -chardev "tty,id=line,path=$line" \
    -qmp "unix:$qmp_socket,server=on,wait=off" -serial "file:$work/console.log" &
qemu_pid=$!
pids+=($qemu_pid)

qmp() {
    printf '{"execute":"qmp_capabilities"}\n%s\n' "$1" |
        socat -t 5 - "UNIX-CONNECT:$qmp_socket" | tail -n 1
}

# Serves the guest's requests until it is done or powers off.
boot_seen=false
deadline=$((SECONDS + ${REAL_ADAPTER_TIMEOUT:-600}))
served=0
while kill -0 "$qemu_pid" 2>/dev/null && [ ! -e "$share/done" ]; do
    if [ $SECONDS -ge $deadline ]; then
        echo "FAIL: the guest did not finish within ${REAL_ADAPTER_TIMEOUT:-600} s" >&2
        break
    fi
    if ! $boot_seen && [ -s "$share/results.txt" ]; then
        boot_seen=true
        step_done
        step "checks in the guest"
    fi
    next=$((served + 1))
    if [ -e "$share/requests/$next" ]; then
        request=$(cat "$share/requests/$next")
        case $request in
        plug) reply=$(qmp '{"execute":"device_add","arguments":{"driver":"usb-serial","id":"adapter","chardev":"line","bus":"xhci.0"}}') ;;
        unplug) reply=$(qmp '{"execute":"device_del","arguments":{"id":"adapter"}}') ;;
        *) reply="unknown request" ;;
        esac
        echo "   host: $request -> $reply (at $(steps_elapsed) s)"
        echo "$reply" >"$share/replies/$next"
        served=$next
        continue
    fi
    sleep 0.05
done
# The guest powers off by itself once done.
for _ in $(seq 1 200); do kill -0 "$qemu_pid" 2>/dev/null || break; sleep 0.1; done
kill "$qemu_pid" 2>/dev/null || true
step_done

cat "$share/results.txt" 2>/dev/null || true
failures=$(cat "$share/done" 2>/dev/null || echo missing)
if [ "$failures" != 0 ]; then
    echo "--- guest output"; tail -n 50 "$share/guest-output.log" 2>/dev/null || true
    echo "--- kernel lines about the adapter"; cat "$share/kernel.log" 2>/dev/null || true
    echo "--- udev properties of ttyUSB0"; cat "$share/udev-properties.txt" 2>/dev/null || true
    echo "--- simulator log (last lines)"; tail -n 30 "$share/sim.log" 2>/dev/null || true
    echo "--- console (last lines)"; tail -n 30 "$work/console.log" 2>/dev/null || true
    echo "real adapter: FAILED ($failures) after $(steps_elapsed) s"
    exit 1
fi
echo "real adapter: all checks passed in $(steps_elapsed) s"
