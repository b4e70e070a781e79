#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Brings translations/*.ts up to date with the texts in the code (lupdate), so that a translator
# finds each new or changed text marked unfinished. With --check, works on a scratch copy and
# fails when a shipped translation lacks a text or keeps one the code no longer has.
#   bash scripts/update-translations.sh            # update, then translate with linguist
#   bash scripts/update-translations.sh --check    # what the test suite runs
#   bash scripts/update-translations.sh --add de   # start translations/gimbal-config_de.ts
# gimbal-cli is left out on purpose: its messages stay English, for scripts and bug reports.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=${LUPDATE:-}
for candidate in /usr/lib/qt6/bin/lupdate "$(command -v lupdate-qt6 || true)" \
    "$(command -v lupdate || true)"; do
    [ -n "$lupdate" ] || [ ! -x "$candidate" ] || lupdate=$candidate
done
[ -n "$lupdate" ] || { echo "lupdate not found: install qt6-l10n-tools" >&2; exit 1; }

# Every folder whose texts the window shows; a folder that is not there yet is skipped.
sources=()
for folder in app ui control link protocol session profiles; do
    [ -d "$folder" ] && sources+=("$folder")
done

update() { # update TS...
    # English is the source: its file holds only the plural forms ("1 entry", "2 entries").
    local ts
    for ts in "$@"; do
        case "$ts" in
        *_en.ts) "$lupdate" -silent -locations none -extensions cpp,h,ui -pluralonly \
            "${sources[@]}" -ts "$ts" ;;
        *) "$lupdate" -silent -locations none -extensions cpp,h,ui "${sources[@]}" -ts "$ts" ;;
        esac
    done
}

case "${1:-}" in
--add)
    [ -n "${2:-}" ] || { echo "usage: $0 --add LANGUAGE (such as de or pt_BR)" >&2; exit 2; }
    update -target-language "$2" "translations/gimbal-config_$2.ts"
    echo "translations/gimbal-config_$2.ts: translate it (linguist), then rebuild"
    ;;
--check)
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    status=0
    for shipped in translations/*.ts; do
        copy=$work/$(basename "$shipped")
        cp "$shipped" "$copy"
        update "$copy"
        # Each message whose translation is missing or whose text the code no longer has.
        problems=$(awk '
            /<source>/ { text = $0; sub(/.*<source>/, "", text); sub(/<\/source>.*/, "", text) }
            /type="(unfinished|vanished|obsolete)"/ {
                kind = $0; sub(/.*type="/, "", kind); sub(/".*/, "", kind)
                print "  " kind ": " text
            }' "$copy")
        if [ -n "$problems" ]; then
            echo "$shipped is not up to date (run scripts/update-translations.sh and translate):"
            echo "$problems"
            status=1
        else
            echo "$shipped: every text translated, none left over"
        fi
    done
    exit $status
    ;;
"")
    update translations/*.ts
    echo "Updated translations/*.ts; translate what is marked unfinished (linguist), then rebuild."
    ;;
*)
    echo "usage: $0 [--check | --add LANGUAGE]" >&2
    exit 2
    ;;
esac
