# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by every script that needs Debian packages: the one place that installs them.

# install_missing PACKAGE...: installs those of the packages that are not installed yet. As
# root: one `apt-get update`, then the install, each waiting for a package lock another
# program holds (a fresh desktop often runs unattended upgrades just then) rather than failing;
# apt's own output goes to a log shown only on a failure. Otherwise it says what to run and
# fails.
install_missing() {
    local package missing=() log status=0
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -gt 0 ] || return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        return 1
    fi
    echo "   installing ${missing[*]}"
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -q)
    log=$(mktemp "${TMPDIR:-/tmp}/install-missing.XXXXXX")
    { "${apt[@]}" update && "${apt[@]}" install -y --no-install-recommends "${missing[@]}"; } \
        >"$log" 2>&1 || status=$?
    [ $status -eq 0 ] || { tail -n 30 "$log" >&2; echo "installing ${missing[*]} failed" >&2; }
    rm -f "$log"
    return $status
}
