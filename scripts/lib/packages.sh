# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by every script that needs Debian packages: the one place that installs them.

# Steps that run side by side (CI builds for Windows beside the suites) install packages too.
# apt's own locks are not enough: `DPkg::Lock::Timeout` waits for the dpkg lock only, and the
# lists' lock fails at once. So every change to the system's packages takes this one lock first.
package_lock=${GIMBAL_PACKAGE_LOCK:-/run/lock/gimbal-config-packages.lock}

# with_package_lock COMMAND...: runs the command while holding the package lock, waiting for it
# as long as another step installs (at most 30 minutes, then fails loudly).
with_package_lock() {
    local status=0
    (
        exec 9>>"$package_lock" || exit 1
        flock -w 1800 9 || { echo "waited 30 minutes for $package_lock; giving up" >&2; exit 1; }
        "$@"
    ) || status=$?
    return $status
}

missing_packages() { # missing_packages PACKAGE...: prints those not installed
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            echo "$package"
    done
}

# install_missing PACKAGE...: installs those of the packages that are not installed yet. As
# root: one `apt-get update`, then the install, under the package lock and each waiting for a
# package lock another program holds (a fresh desktop often runs unattended upgrades just then)
# rather than failing; apt's own output goes to a log shown only on a failure. Otherwise it says
# what to run and fails.
install_missing() {
    local missing
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -gt 0 ] || return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    with_package_lock install_now "$@"
}

# Under the lock: what another step installed meanwhile is not installed again.
install_now() {
    local missing log status=0
    mapfile -t missing < <(missing_packages "$@")
    [ ${#missing[@]} -gt 0 ] || return 0
    echo "   installing ${missing[*]}"
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -q)
    log=$(mktemp "${TMPDIR:-/tmp}/install-missing.XXXXXX")
    { "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; } \
        >"$log" 2>&1 || status=$?
    [ $status -eq 0 ] || { tail -n 30 "$log" >&2; echo "installing ${missing[*]} failed" >&2; }
    rm -f "$log"
    return $status
}
