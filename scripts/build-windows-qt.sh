#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Qt for 64-bit Windows once, from Debian's own source packages alone: qtbase,
# Qt Serial Port and Qt Charts, each of the version the host builds against, each archive checked
# against the SHA-256 its .dsc names. Keeps it under /var/cache/gimbal-config/, keyed by the Qt
# version and the options below. Qt Charts goes into the same prefix after the rest, marked by a
# file of its own: a prefix made before it only gains Qt Charts. Prints the prefix on its last
# line.
set -euo pipefail
cd "$(dirname "$0")/.."
# What it says goes to stderr; stdout (kept as fd 3) carries the prefix alone.
exec 3>&1 1>&2
source scripts/lib/packages.sh
source scripts/lib/steps.sh "Qt for Windows: "
source_dir=$PWD
cache_root=${GIMBAL_CACHE:-/var/cache/gimbal-config}
jobs=$(nproc)

qtbase_options=(
    -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_vulkan=OFF
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF
    -DFEATURE_freetype=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
    -DFEATURE_tabletevent=OFF -DINPUT_opengl=no -DFEATURE_opengl=OFF
    -DFEATURE_opengl_dynamic=OFF -DFEATURE_dynamicgl=OFF
    -DFEATURE_direct2d=OFF -DFEATURE_directwrite3=OFF
    -DFEATURE_testlib=ON -DFEATURE_widgets=ON -DFEATURE_gui=ON
    # Nothing the programs or their tests use: fewer files to compile on a fresh machine.
    -DFEATURE_pdf=OFF -DFEATURE_textodfwriter=OFF -DFEATURE_textmarkdownreader=OFF
    -DFEATURE_textmarkdownwriter=OFF -DFEATURE_movie=OFF -DFEATURE_sessionmanager=OFF
    -DFEATURE_mdiarea=OFF -DFEATURE_calendarwidget=OFF -DFEATURE_datetimeedit=OFF
    -DFEATURE_lcdnumber=OFF -DFEATURE_dial=OFF -DFEATURE_fontcombobox=OFF
    -DFEATURE_undoview=OFF -DFEATURE_undogroup=OFF -DFEATURE_undostack=OFF
    -DFEATURE_undocommand=OFF -DFEATURE_imageformat_ppm=OFF -DFEATURE_imageformat_xbm=OFF
)

host_qt_version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null | sed 's/+.*//; s/-.*//')
[ -n "$host_qt_version" ] || { echo "qt6-base-dev is not installed" >&2; exit 1; }
# Qt Charts is built from the source of the Debian version the host builds against.
install_missing qt6-charts-dev qt6-serialport-dev
charts_package_version=$(dpkg-query -W -f='${Version}' qt6-charts-dev)
serialport_package_version=$(dpkg-query -W -f='${Version}' qt6-serialport-dev)
key=$(printf '%s\n' "$host_qt_version" "${qtbase_options[@]}" "$serialport_package_version" \
    "$(cat packaging/windows/mingw-toolchain.cmake)" | sha256sum | cut -c1-12)
prefix=$cache_root/qt-windows-$host_qt_version-$key
# Its own version and options, apart from the key: a new Qt Charts rebuilds only Qt Charts.
charts_options=(-DCMAKE_BUILD_TYPE=Release -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF)
charts_marker=.charts-$(printf '%s\n' "$charts_package_version" "${charts_options[@]}" |
    sha256sum | cut -c1-12)

if [ -e "$prefix/.complete" ] && [ -e "$prefix/$charts_marker" ]; then
    echo "$prefix" >&3
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qt-windows.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$cache_root"

# A private sources list, so the system's apt configuration stays as it is.
apt_options=(-o Dir::Etc::SourceList="$work/apt/sources.list" -o Dir::Etc::SourceParts=-
    -o Dir::State::Lists="$work/apt/lists" -o APT::Sandbox::User=root)
fetch_debian_source() { # fetch_debian_source SOURCE-PACKAGE VERSION: unpacked in $work
    if [ ! -e "$work/apt/sources.list" ]; then
        local mirror
        mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
        mkdir -p "$work/apt/lists/partial"
        echo "deb-src ${mirror:-http://deb.debian.org/debian} bookworm main" >"$work/apt/sources.list"
        apt-get "${apt_options[@]}" update -q >"$work/apt.log" 2>&1 ||
            { cat "$work/apt.log" >&2; exit 1; }
    fi
    (cd "$work" && apt-get "${apt_options[@]}" source -q ${3:-} "$1=$2" >>"$work/apt.log" 2>&1)
}

# fetch_checked_source SOURCE-PACKAGE VERSION: Debian's source package unpacked in $work, its
# folder printed. apt checks each file against its .dsc; the upstream archive is checked here
# once more against the SHA-256 the .dsc names, so a mirror's wrong file never builds.
fetch_checked_source() {
    local package=$1 version=$2 dsc orig sha256 folder
    fetch_debian_source "$package" "$version" ||
        { tail -20 "$work/apt.log" >&2; echo "no Debian source for $package $version" >&2; return 1; }
    dsc=$(find "$work" -maxdepth 1 -name "${package}_*.dsc" | head -1)
    read -r sha256 orig < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\.orig\.tar\.[a-z]*\)$/\1 \2/p' "$dsc")
    if [ -z "$orig" ] || ! echo "$sha256  $work/$orig" | sha256sum -c --quiet - >&2; then
        echo "$package $version: the archive does not match its .dsc's SHA-256" >&2
        return 1
    fi
    folder=$(find "$work" -maxdepth 1 -type d -name "${package}-*" | head -1)
    [ -n "$folder" ] || { echo "$package $version did not unpack" >&2; return 1; }
    echo "$folder"
}

# Qt Charts into `$1`, a prefix that holds the rest already; it needs no OpenGL (its OpenGL
# drawing is left out when Qt has none).
build_charts() {
    step "fetch Qt Charts $charts_package_version source from Debian"
    local charts_src
    charts_src=$(fetch_checked_source qt6-charts "$charts_package_version") || exit 1
    step "Qt Charts"
    "$1/bin/qt-cmake" -S "$charts_src" -B "$work/charts-build" -G Ninja \
        -DCMAKE_INSTALL_PREFIX="$1" "${charts_options[@]}" >"$work/charts.log" 2>&1 ||
        { tail -40 "$work/charts.log" >&2; exit 1; }
    cmake --build "$work/charts-build" --parallel "$jobs" >>"$work/charts.log" 2>&1 &&
        cmake --install "$work/charts-build" >>"$work/charts.log" 2>&1 ||
        { grep -B5 -A20 'error' "$work/charts.log" | tail -60 >&2; exit 1; }
    [ -f "$1/bin/Qt6Charts.dll" ] || { echo "Qt Charts built no Qt6Charts.dll" >&2; exit 1; }
    rm -f "$1"/.charts-*
    touch "$1/$charts_marker"
}

# A prefix made before Qt Charts was part of it gains Qt Charts alone.
if [ -e "$prefix/.complete" ]; then
    build_charts "$prefix"
    step_done
    echo "$prefix" >&3
    exit 0
fi

step "fetch qtbase $host_qt_version source from Debian"
qtbase_src=$(fetch_checked_source qt6-base "$(dpkg-query -W -f='${Version}' qt6-base-dev)") || exit 1

staging=$prefix.partial
# A qtbase already built and installed by an earlier, interrupted run is kept.
if [ ! -e "$staging/.qtbase-installed" ]; then
step "configure and build qtbase (about 16-25 min on 2 cores)"
rm -rf "$staging"
cmake -S "$qtbase_src" -B "$work/qtbase-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$source_dir/packaging/windows/mingw-toolchain.cmake" \
    -DCMAKE_INSTALL_PREFIX="$staging" "${qtbase_options[@]}" >"$work/qtbase.log" 2>&1 ||
    { tail -40 "$work/qtbase.log" >&2; exit 1; }
cmake --build "$work/qtbase-build" --parallel "$jobs" >>"$work/qtbase.log" 2>&1 ||
    { grep -B5 -A20 'error' "$work/qtbase.log" | tail -60 >&2; exit 1; }
cmake --install "$work/qtbase-build" >>"$work/qtbase.log" 2>&1 || { tail -20 "$work/qtbase.log" >&2; exit 1; }
touch "$staging/.qtbase-installed"
fi

step "fetch Qt Serial Port $serialport_package_version source from Debian, build it"
serialport_src=$(fetch_checked_source qt6-serialport "$serialport_package_version") || exit 1
"$staging/bin/qt-cmake" -S "$serialport_src" -B "$work/serialport-build" -G Ninja \
    -DCMAKE_INSTALL_PREFIX="$staging" >"$work/serialport.log" 2>&1 ||
    { tail -40 "$work/serialport.log" >&2; exit 1; }
cmake --build "$work/serialport-build" --parallel "$jobs" >>"$work/serialport.log" 2>&1 &&
    cmake --install "$work/serialport-build" >>"$work/serialport.log" 2>&1 ||
    { tail -40 "$work/serialport.log" >&2; exit 1; }

build_charts "$staging"
step_done
touch "$staging/.complete"
rm -rf "$prefix"
mv "$staging" "$prefix"
echo "$prefix" >&3
