#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Real screenshots of the window on a private Xvfb, into docs/screenshots/: the README's picture
# at scale 2 with Qt's default font, the same in Simplified Chinese, and one per desktop font, each set the way a desktop sets it
# (GTK's font setting, read through Qt's gtk3 platform theme); then the compare and history
# dialogs with example values and the close question after two live edits, and the timeline
# (light, dark, an evening of tuning, 200 Writes among 5,000 entries). Builds what it needs in
# build/. The Chinese timeline under Wine comes from the Wine checks:
# WINDOWS_SCREENSHOTS=docs/screenshots bash scripts/test-windows.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TARGETS="gimbal-config window-shot dialog-shots" bash scripts/build.sh >/dev/null
build=build
out=docs/screenshots
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$out"

Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
until [ -s "$work/display" ]; do sleep 0.05; done
export DISPLAY=":$(cat "$work/display")"
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/session-bus
export XDG_RUNTIME_DIR="$work/runtime"
mkdir -m 700 "$XDG_RUNTIME_DIR"

# shot NAME [ENV=VALUE...]: starts the window with that environment and saves NAME.png.
shot() {
    local name=$1 window="" deadline
    shift
    env "$@" "$build/app/gimbal-config" --port ttyUSB0 >"$work/$name.log" 2>&1 &
    local pid=$!
    deadline=$((SECONDS + 20))
    until window=$(xdotool search --onlyvisible --pid "$pid" --name '^GUI-1\.4$' 2>/dev/null | head -n 1) &&
        [ -n "$window" ]; do
        [ $SECONDS -lt $deadline ] || { cat "$work/$name.log"; echo "no window for $name"; exit 1; }
        sleep 0.1
    done
    # The first frame is painted just after the window is mapped.
    sleep 0.5
    "$build/tests/window-shot" grab "$window" "$out/$name.png"
    echo "$out/$name.png: $(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}

# A desktop's font, as GNOME and others store it.
desktop_font() {
    local home=$work/config-${1// /-}
    mkdir -p "$home/gtk-3.0"
    printf '[Settings]\ngtk-font-name=%s\n' "$1" >"$home/gtk-3.0/settings.ini"
    echo "$home"
}

shot window-2x QT_SCALE_FACTOR=2
# A Chinese desktop's language; the CJK glyphs come from fonts-noto-cjk.
shot window-2x-zh_CN QT_SCALE_FACTOR=2 LANG=zh_CN.UTF-8 LANGUAGE=zh_CN
for font in "Liberation Sans 8" "DejaVu Sans 9" "Cantarell 11" "Noto Sans 10" "DejaVu Sans 14"; do
    shot "font-${font// /-}" QT_QPA_PLATFORMTHEME=gtk3 XDG_CONFIG_HOME="$(desktop_font "$font")"
done
# The dialogs, at scale 2, with example values and fixed times; again in Simplified Chinese.
TZ=UTC QT_SCALE_FACTOR=2 "$build/tests/dialog-shots" "$out"
TZ=UTC QT_SCALE_FACTOR=2 "$build/tests/dialog-shots" "$out" zh_CN
