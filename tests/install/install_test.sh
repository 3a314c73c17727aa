#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a user gets there: the
# desktop entry, the icons, the manual page, kelvo-convert converting the example, and
# kelvo starting, running one conversion and leaving its settings file beside itself.
# Arguments: build folder, source folder, the drive_kelvo library.
set -euo pipefail
build=$1 source=$2 driver=$3
prefix=$(mktemp -d)
work=$(mktemp -d)
trap 'rm -rf "$prefix" "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

entry=$prefix/share/applications/kelvo.desktop
desktop-file-validate "$entry" || fail "desktop entry not valid"
grep -qx "Exec=$prefix/bin/kelvo %F" "$entry" || fail "desktop entry does not start the installed kelvo with files"
grep -qx "MimeType=text/x-bom-report;" "$entry" || fail "desktop entry names no BOM report type"
mime=$prefix/share/mime/packages/kelvo.xml
[ -s "$mime" ] || fail "no MIME package"
if command -v xmllint >/dev/null; then xmllint --noout "$mime" || fail "MIME package not well-formed"; fi
# A .BOM of any letter case is the new type, for the desktop's own file-type lookup.
if command -v xdg-mime >/dev/null && command -v gio >/dev/null; then
    printf 'Board\r\n1\t1\tR1\t10k\r\n' >"$work/Board.BoM"
    type=$(XDG_DATA_HOME="$prefix/share" XDG_CURRENT_DESKTOP=GNOME xdg-mime query filetype "$work/Board.BoM")
    [ "$type" = "text/x-bom-report" ] || fail "a .BoM file is $type, not text/x-bom-report"
    rm "$work/Board.BoM"
fi
grep -qx "Icon=kelvo" "$entry" || fail "desktop entry names no icon"
for size in 16 22 24 32 48 64 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/kelvo.png
    [ "$(head -c 4 "$icon" | od -An -c | tr -d ' ')" = "211PNG" ] || fail "no PNG icon at $size"
done
for page in kelvo kelvo-convert; do
    gzip -t "$prefix/share/man/man1/$page.1.gz" 2>/dev/null || fail "no gzipped manual page for $page"
done

cp "$source/examples/amp.BOM" "$work/amp.BOM"
[ "$("$prefix/bin/kelvo-convert" "$work/amp.BOM")" = "$work/ampAll.csv
$work/ampCnt.csv" ] || fail "kelvo-convert did not write both lists"
rm "$work"/amp*.csv
# The workbook module, loaded from beside the installed program.
[ "$("$prefix/bin/kelvo-convert" -x "$work/amp.BOM")" = "$work/amp.xlsx" ] || fail "kelvo-convert wrote no workbook"
[ "$(head -c 2 "$work/amp.xlsx")" = "PK" ] || fail "the installed workbook is no archive"
rm "$work/amp.xlsx"

QT_QPA_PLATFORM=offscreen KELVO_DRIVE_BOM="$work/amp.BOM" LD_PRELOAD="$driver" \
    timeout 60 "$prefix/bin/kelvo" || fail "kelvo did not run a conversion and quit (status $?)"
[ -s "$work/ampAll.csv" ] && [ -s "$work/ampCnt.csv" ] || fail "kelvo wrote no lists"
[ "$(cat "$prefix/bin/Kelvo.INF")" = "$work/amp.BOM"$'\r' ] || fail "settings file not beside kelvo"

# A report named on the command line, as the file manager's "Open With" names it.
cp "$work/amp.BOM" "$work/named.BOM"
QT_QPA_PLATFORM=offscreen LD_PRELOAD="$driver" timeout 60 "$prefix/bin/kelvo" "$work/named.BOM" ||
    fail "kelvo did not convert the report named on its command line (status $?)"
[ -s "$work/namedAll.csv" ] && [ -s "$work/namedCnt.csv" ] || fail "kelvo wrote no lists for the named report"
[ "$(cat "$prefix/bin/Kelvo.INF")" = "$work/named.BOM"$'\r' ] || fail "the named report was not remembered"
echo "1 passed, 0 failed"
