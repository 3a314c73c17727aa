#!/usr/bin/env bash
# Builds the Debian package with scripts/make-package from this build tree, unpacks it
# with dpkg-deb and checks what a user gets: its control fields, exactly the files it
# should hold, those files' formats, and its kelvo-convert converting a report as the
# build's own does. lintian and appstreamcli check it too where they are installed.
# Arguments: build folder, source folder, project version.
set -euo pipefail
build=$1 source=$2 version=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

KELVO_BUILD_DIR=$build "$source/scripts/make-package" "$work" >"$work/make-package.log" 2>&1 ||
    { cat "$work/make-package.log" >&2; echo "FAIL: make-package failed" >&2; exit 1; }
deb=$(tail -n 1 "$work/make-package.log")
[ "$deb" = "$work/kelvo_${version}_$(dpkg --print-architecture).deb" ] || fail "package path is '$deb'"
[ -f "$deb" ] || { echo "FAIL: no package at '$deb'" >&2; exit 1; }

# Control fields, as dpkg reads them.
[ "$(dpkg-deb -f "$deb" Package)" = kelvo ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version is not the project's, $version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libqt6widgets6 libxlsxwriter4; do
    [[ ", $depends" == *", $library "* || ", $depends," == *", $library,"* ]] ||
        fail "Depends lacks $library: $depends"
done
[[ "$(dpkg-deb -f "$deb" Maintainer)" == *" <"*"@"*">" ]] || fail "Maintainer without name and address"

root=$work/root
dpkg-deb -x "$deb" "$root"

# Exactly these files: nothing of the build machine, no settings file, no cache.
expected=(
    usr/bin/kelvo
    usr/bin/kelvo-convert
    usr/share/applications/kelvo.desktop
    usr/share/doc/kelvo/changelog.gz
    usr/share/doc/kelvo/copyright
    usr/share/icons/hicolor/scalable/apps/kelvo.svg
    usr/share/man/man1/kelvo-convert.1.gz
    usr/share/man/man1/kelvo.1.gz
    usr/share/metainfo/org.example.kelvo.metainfo.xml
    usr/share/mime/packages/kelvo.xml
    "usr/lib/$(gcc -print-multiarch)/kelvo/kelvo-workbook.so"
)
# The web page, as scripts/build-web makes it.
for file in index.html kelvo.css kelvo.js kelvo-core.js fflate.js write-excel-file.min.js third-party-licenses.txt; do
    expected+=("usr/share/kelvo/web/$file")
done
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do expected+=("usr/share/icons/hicolor/${size}x${size}/apps/kelvo.png"); done
actual=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
[ "$actual" = "$wanted" ] || fail "files in the package differ from the expected:
$(diff <(echo "$wanted") <(echo "$actual") || true)"

for program in kelvo kelvo-convert; do
    [ -x "$root/usr/bin/$program" ] || fail "$program not executable"
done
entry=$root/usr/share/applications/kelvo.desktop
grep -qx "Exec=/usr/bin/kelvo %F" "$entry" || fail "desktop entry does not start /usr/bin/kelvo"
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$entry" || fail "desktop entry not valid"
fi
# A PNG's size is in its header: width and height, big-endian, at bytes 16 to 23.
for size in "${sizes[@]}"; do
    icon=$root/usr/share/icons/hicolor/${size}x${size}/apps/kelvo.png
    [ "$(od -An -tx1 -j16 -N8 "$icon" 2>/dev/null | tr -d ' \n')" = "$(printf '%08x%08x' "$size" "$size")" ] ||
        fail "icon ${size}x${size} is no PNG of that size"
done
if command -v xmllint >/dev/null; then
    for xml in icons/hicolor/scalable/apps/kelvo.svg metainfo/org.example.kelvo.metainfo.xml mime/packages/kelvo.xml; do
        xmllint --noout "$root/usr/share/$xml" || fail "$xml not well-formed"
    done
fi
grep -q "<svg" "$root/usr/share/icons/hicolor/scalable/apps/kelvo.svg" || fail "scalable icon is no SVG"
# gzip -9n: maximum compression flag (2) at byte 8, and neither a name (flag 8) nor a time.
for gz in man/man1/kelvo.1.gz man/man1/kelvo-convert.1.gz doc/kelvo/changelog.gz; do
    header=$(od -An -tx1 -N9 "$root/usr/share/$gz" | tr -d ' \n')
    [ "$header" = "1f8b08000000000002" ] || fail "$gz not compressed as gzip -9n (header $header)"
    gzip -t "$root/usr/share/$gz" || fail "$gz damaged"
done
zcat "$root/usr/share/man/man1/kelvo.1.gz" | grep -q '^\.TH KELVO 1 ' || fail "kelvo(1) is no manual page"
grep -q "^License: MIT" "$root/usr/share/doc/kelvo/copyright" || fail "copyright file names no MIT licence"
grep -q "<project_license>MIT</project_license>" "$root/usr/share/metainfo/org.example.kelvo.metainfo.xml" ||
    fail "metainfo names no MIT licence"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.example.kelvo.metainfo.xml" ||
    fail "metainfo names no release $version"

grep -q 'Nothing is uploaded' "$root/usr/share/kelvo/web/index.html" || fail "the web page says nothing of uploads"
cmp -s "$root/usr/share/kelvo/web/kelvo.js" "$source/web/kelvo.js" || fail "the packaged page is not the source's"

# The packaged converter gives the same bytes as the build's own but for the third line, the
# time of the conversion. The lists name the report, so both convert it in the same folder.
mkdir "$work/report" "$work/packaged"
cp "$source/examples/amp.BOM" "$work/report/"
"$root/usr/bin/kelvo-convert" "$work/report/amp.BOM" >/dev/null || fail "packaged kelvo-convert failed"
mv "$work/report/ampAll.csv" "$work/report/ampCnt.csv" "$work/packaged/" || fail "packaged kelvo-convert wrote no lists"
"$build/cli/kelvo-convert" "$work/report/amp.BOM" >/dev/null
for list in ampAll.csv ampCnt.csv; do
    cmp -s <(sed 3d "$work/packaged/$list") <(sed 3d "$work/report/$list") ||
        fail "packaged kelvo-convert wrote another $list"
done

# The workbook module is found from the packaged program, and what it links is depended on.
"$root/usr/bin/kelvo-convert" -x "$work/report/amp.BOM" >/dev/null || fail "packaged kelvo-convert wrote no workbook"
[ "$(head -c 2 "$work/report/amp.xlsx")" = "PK" ] || fail "the packaged workbook is no archive"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libxlsxwriter libminizip; do
    grep -q "$library" <<<"$depends" || fail "Depends names no $library: $depends"
done

# Debian's own checkers: no error and no warning.
if command -v lintian >/dev/null; then
    report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian:
$report"
fi
if command -v appstreamcli >/dev/null; then
    report=$(appstreamcli validate --no-net "$root/usr/share/metainfo/org.example.kelvo.metainfo.xml" 2>&1) ||
        fail "appstreamcli:
$report"
fi

[ "$failures" -eq 0 ] || exit 1
echo "1 passed, 0 failed"
