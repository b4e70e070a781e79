#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds Qt for 64-bit Windows (qtbase from Debian's own source package, Qt Serial Port
# from $GIMBAL_THIRD_PARTY, ../shared/third_party beside the checkout or its origin, a copy kept
# in the cache, else Qt's source archive; its SHA-256 is checked either way) once, and keeps
# it under /var/cache/gimbal-config/, keyed by the Qt version and the options below. Qt Charts,
# from Debian's source package of the host's qt6-charts-dev, goes into the same prefix after
# the rest, marked by a file of its own: a prefix made before it only gains Qt Charts. Prints
# the prefix on its last line.
set -euo pipefail
cd "$(dirname "$0")/.."
# What it says goes to stderr; stdout (kept as fd 3) carries the prefix alone.
exec 3>&1 1>&2
source scripts/lib/packages.sh
source scripts/lib/steps.sh "Qt for Windows: "
source_dir=$PWD
cache_root=${GIMBAL_CACHE:-/var/cache/gimbal-config}
third_party=${GIMBAL_THIRD_PARTY:-}
# Beside this checkout, or beside the repository it was cloned from (CI clones a clone).
origin=$(git -C "$source_dir" remote get-url origin 2>/dev/null || true)
for candidate in "$source_dir/../shared/third_party" "${origin:+$origin/../shared/third_party}"; do
    if [ -z "$third_party" ] && [ -n "$candidate" ] && [ -d "$candidate" ]; then
        third_party=$candidate
    fi
done
serialport_tarball=qtserialport-everywhere-src-6.4.2.tar.xz
serialport_sha256=682626d3ae07074df0f707dab880f1eab1c133a04d5bed688a3ec63af305ae89
serialport_url=https://download.qt.io/archive/qt/6.4/6.4.2/submodules/$serialport_tarball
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
install_missing qt6-charts-dev
charts_package_version=$(dpkg-query -W -f='${Version}' qt6-charts-dev)
key=$(printf '%s\n' "$host_qt_version" "${qtbase_options[@]}" "$serialport_sha256" \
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

# Qt Charts' source, unpacked in $work: Debian's source package, or, where the mirror lacks its
# archive, that archive (named in the package's .dsc, which the mirror has, and checked against
# the SHA-256 there) from $third_party or from the cache, unpatched. Prints its folder.
fetch_charts_source() {
    local version=$charts_package_version dsc orig sha256 candidate
    if fetch_debian_source qt6-charts "$version"; then
        find "$work" -maxdepth 1 -type d -name 'qt6-charts-*' | head -1
        return 0
    fi
    fetch_debian_source qt6-charts "$version" --dsc-only ||
        { tail -20 "$work/apt.log" >&2; return 1; }
    dsc=$(find "$work" -maxdepth 1 -name 'qt6-charts_*.dsc' | head -1)
    read -r sha256 orig < <(sed -n '/^Checksums-Sha256:/,/^[^ ]/s/^ \([0-9a-f]\{64\}\) [0-9]* \(.*\.orig\.tar\.[a-z]*\)$/\1 \2/p' "$dsc")
    for candidate in "$third_party/$orig" "$third_party/qtcharts-everywhere-src-${version%%-*}.tar.xz" \
        "$cache_root/$orig"; do
        [ -n "$third_party" ] || [ "${candidate#"$cache_root"}" != "$candidate" ] || continue
        [ -f "$candidate" ] && echo "$sha256  $candidate" | sha256sum -c --quiet - >&2 || continue
        cp -n "$candidate" "$cache_root/$orig" 2>/dev/null || true
        mkdir -p "$work/charts-src"
        tar -C "$work/charts-src" --strip-components=1 -xf "$candidate"
        echo "$work/charts-src"
        return 0
    done
    echo "   the mirror has no $orig (Debian's qt6-charts $version source): put it, or Qt's" \
        "qtcharts-everywhere-src-${version%%-*}.tar.xz of SHA-256 $sha256, into" \
        "${third_party:-../shared/third_party} or $cache_root" >&2
    return 1
}

# Qt Charts into `$1`, a prefix that holds the rest already; it needs no OpenGL (its OpenGL
# drawing is left out when Qt has none).
build_charts() {
    step "fetch Qt Charts $charts_package_version source from Debian"
    local charts_src
    # Without its source the rest stays usable; what needs Qt Charts then fails to find it.
    if ! charts_src=$(fetch_charts_source); then
        echo "   Qt for Windows is left without Qt Charts" >&2
        return 0
    fi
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
fetch_debian_source qt6-base "$(dpkg-query -W -f='${Version}' qt6-base-dev)" ||
    { tail -20 "$work/apt.log" >&2; exit 1; }
qtbase_src=$(find "$work" -maxdepth 1 -type d -name 'qt6-base-*' | head -1)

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

step "Qt Serial Port"
serialport_source=$third_party/$serialport_tarball
if [ -n "$third_party" ] && [ -f "$serialport_source" ]; then
    # Kept with the caches, for a later run from a checkout that has no third_party beside it.
    cp -n "$serialport_source" "$cache_root/" 2>/dev/null || true
else
    serialport_source=$cache_root/$serialport_tarball
    if [ ! -f "$serialport_source" ]; then
        echo "   downloading $serialport_url" >&2
        install_missing curl
        curl -fsSL --retry 3 -o "$serialport_source.partial" "$serialport_url"
        mv "$serialport_source.partial" "$serialport_source"
    fi
fi
if ! echo "$serialport_sha256  $serialport_source" | sha256sum -c --quiet - >&2; then
    echo "$serialport_source is not the expected Qt Serial Port source" >&2
    # A bad download is not kept for the next run.
    [ "$serialport_source" != "$cache_root/$serialport_tarball" ] || rm -f "$serialport_source"
    exit 1
fi
tar -C "$work" -xf "$serialport_source"
"$staging/bin/qt-cmake" -S "$work/qtserialport-everywhere-src-6.4.2" -B "$work/serialport-build" -G Ninja \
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
