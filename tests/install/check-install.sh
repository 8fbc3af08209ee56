#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop needs:
# the programs, a valid desktop entry that opens pattern files, the icon, the
# *.tmb file type, the software-centre entry, the manual pages and the shell
# completion.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
id=io.github.tambris.Tambris
for f in libexec/tambris/tambris bin/tambris-cli share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
         share/icons/hicolor/scalable/apps/tambris.svg share/mime/packages/tambris.xml \
         share/man/man1/tambris.1.gz share/man/man1/tambris-cli.1.gz \
         share/bash-completion/completions/tambris-cli share/doc/tambris/copyright; do
    [[ -f "$prefix/$f" ]] || fail "missing $f"
done
[[ -x "$prefix/libexec/tambris/tambris" ]] || fail "tambris is not executable"
# games/ holds only a link, relative, so that the tree can move.
[[ -L "$prefix/games/tambris" && $(readlink "$prefix/games/tambris") == ../libexec/tambris/tambris ]] ||
    fail "games/tambris is not a link to ../libexec/tambris/tambris"
[[ $(readlink -f "$prefix/games/tambris") == "$(readlink -f "$prefix/libexec/tambris/tambris")" ]] ||
    fail "games/tambris does not lead to the program"
# The help lies beside the real executable, where the program looks for it.
if [[ -f "$build/Tambris.chm" ]]; then
    cmp -s "$build/Tambris.chm" "$prefix/libexec/tambris/Tambris.chm" ||
        fail "Tambris.chm is not installed beside the program"
fi
"$prefix/bin/tambris-cli" --help >/dev/null || fail "installed tambris-cli does not run"
"$prefix/bin/tambris-cli" random -o "$prefix/f.tmb" && "$prefix/bin/tambris-cli" render "$prefix/f.tmb" -o "$prefix/f.png" 2>/dev/null || fail "installed tambris-cli cannot draw"

report=$(appstreamcli validate --no-net "$prefix/share/metainfo/$id.metainfo.xml") ||
    fail "software-centre entry does not validate: $report"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
    "$prefix/share/metainfo/$id.metainfo.xml" || fail "software-centre entry names another desktop entry"
for page in tambris tambris-cli; do
    gzip -t "$prefix/share/man/man1/$page.1.gz" || fail "$page.1.gz is no gzip file"
    # man's own check of the page's markup.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l \
        "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$page(1): $warnings"
done
zcat "$prefix/share/man/man1/tambris-cli.1.gz" | grep -q '^\.SS render' ||
    fail "tambris-cli(1) lacks the commands' own help"
# The exit statuses that scripts test, and examples to start from.
for section in 'EXIT STATUS' EXAMPLES; do
    zcat "$prefix/share/man/man1/tambris-cli.1.gz" | grep -q "^\.SH \"\?$section\"\?\$" ||
        fail "tambris-cli(1) has no section $section"
done
for status in 0 1 2 130 143; do
    zcat "$prefix/share/man/man1/tambris-cli.1.gz" | sed -n '/^\.SH "EXIT STATUS"/,/^\.SH/p' |
        grep -qx "\.B $status" || fail "tambris-cli(1) does not explain exit status $status"
done
# Every command an item of its own in the list of commands, and groff's own
# strictest check clean.
page=$(zcat "$prefix/share/man/man1/tambris-cli.1.gz")
warnings=$(groff -man -ww -z <<<"$page" 2>&1)
[[ -z $warnings ]] || fail "tambris-cli(1): $warnings"
commands=$("$prefix/bin/tambris-cli" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z0-9-]*\) .*/\1/p')
[[ -n $commands ]] || fail "no commands in tambris-cli --help"
for command in $commands; do
    awk -v c="$command" 'prev == ".TP" && $0 == c { found = 1 } { prev = $0 } END { exit !found }' \
        <<<"$page" || fail "tambris-cli(1) does not list $command as an item of its own"
done

entry="$prefix/share/applications/$id.desktop"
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
# The sample patterns, every one, in the folder the window finds from its own.
samples=$prefix/share/games/tambris/patterns
compgen -G "$build/patterns/*.tmb" >/dev/null || fail "no sample patterns in the sources"
for f in "$build"/patterns/*.tmb; do
    cmp -s "$f" "$samples/$(basename "$f")" || fail "sample pattern $(basename "$f") not installed"
done
echo "install checks: 1 passed, 0 failed"
