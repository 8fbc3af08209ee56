#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop needs:
# the programs, a valid desktop entry that opens pattern files, the icon and
# the *.tmb file type.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
for f in bin/tambris bin/tambris-cli share/applications/tambris.desktop \
         share/icons/hicolor/scalable/apps/tambris.svg share/mime/packages/tambris.xml; do
    [[ -f "$prefix/$f" ]] || fail "missing $f"
done
[[ -x "$prefix/bin/tambris" ]] || fail "tambris is not executable"
"$prefix/bin/tambris-cli" --help >/dev/null || fail "installed tambris-cli does not run"
"$prefix/bin/tambris-cli" random -o "$prefix/f.tmb" && "$prefix/bin/tambris-cli" render "$prefix/f.tmb" -o "$prefix/f.png" 2>/dev/null || fail "installed tambris-cli cannot draw"

entry="$prefix/share/applications/tambris.desktop"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'Name=Тамбрис' "$entry" || fail "desktop entry name"
grep -qx 'Exec=tambris %f' "$entry" || fail "desktop entry must pass the opened file"
grep -qx 'MimeType=application/x-tambris;' "$entry" || fail "desktop entry file type"
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/tambris.svg" || fail "icon is no SVG"

update-mime-database "$prefix/share/mime"
type="$prefix/share/mime/application/x-tambris.xml"
[[ -f "$type" ]] || fail "file type not registered"
grep -q 'Файл игры Тамбрис' "$type" || fail "file type description"
grep -q ':application/x-tambris:\*\.tmb' "$prefix/share/mime/globs2" || fail "*.tmb glob"
echo "install checks: 1 passed, 0 failed"
