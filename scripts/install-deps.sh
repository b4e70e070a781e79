#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the project needs to build, run and test; with --programs, only
# what building and running the programs (also without a display) needs; with --packaging, that
# and what the Debian package needs (its manual pages, its library dependencies).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

packages=(
    build-essential cmake pkg-config
    qt6-base-dev qt6-base-dev-tools qt6-serialport-dev qt6-charts-dev qt6-l10n-tools libgl-dev
    # Qt Charts' CMake package needs Qt OpenGL's, which qt6-charts-dev does not bring
    libqt6opengl6-dev
    qt6-qpa-plugins libqt6serialport6 libqt6charts6
    # Qt's own texts in our languages, built into the window for systems without them
    qt6-translations-l10n
    # xvfb-run, for running the window without a display
    xvfb xauth
)
case "${1:-}" in
--programs) ;;
--packaging) packages+=(scdoc dpkg-dev file) ;;
*) packages+=(
    libx11-dev xvfb xauth xdotool x11-utils fonts-noto-cjk
    clang libclang-rt-14-dev clang-format ccache
    libbenchmark-dev
    # the controller's simulation: generated sequences, shrunk when one fails
    librapidcheck-dev
    dpkg-dev file
    scdoc groff-base man-db lintian desktop-file-utils appstream
    debootstrap util-linux
    fonts-liberation2 fonts-cantarell fonts-noto-core
    weston qt6-wayland qt6-gtk-platformtheme
) ;;
esac

install_missing "${packages[@]}"
