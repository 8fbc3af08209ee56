#!/usr/bin/env bash
# Makes the Debian package from a build folder, checks it with lintian,
# installs it with apt-get as a user would, checks what the shell, the desktop
# and the software centre see, then removes it and checks that it left nothing
# behind. Installs system-wide, so it needs root and runs alone.
#   check-package.sh BUILD-FOLDER VERSION
set -euo pipefail
build=$1
version=$2
fail() { echo "FAIL: $*"; exit 1; }
if [[ $(id -u) -ne 0 ]]; then
    echo "SKIP: installing the package needs root; run the tests as root to check it"
    exit 77
fi
if dpkg-query -W -f='${Status}' tambris 2>/dev/null | grep -q 'ok installed'; then
    fail "the package tambris is installed here already; remove it (apt-get purge tambris) first"
fi

work=$(mktemp -d)
installed=
cleanup() {
    [[ -z $installed ]] || apt-get purge -y -qq tambris >/dev/null 2>&1 || true
    rm -rf "$work"
}
trap cleanup EXIT

# The package.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; fail "cpack"; }
deb=$work/tambris_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || fail "cpack made no $(basename "$deb")"
field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == tambris && $(field Version) == "$version" ]] || fail "package name or version"
[[ $(field Section) == games ]] || fail "section $(field Section)"
[[ $(field Maintainer) == 'Tambris project <'*'>' ]] || fail "maintainer $(field Maintainer)"
depends=$(field Depends)
for package in qt6-translations-l10n libqt6widgets6 libc6; do
    [[ $depends == *"$package"* ]] || fail "no $package among the dependencies: $depends"
done
[[ $(field Description | wc -l) -gt 3 ]] || fail "no long description"
[[ $(field Recommends) == *xchm* ]] || fail "no CHM viewer among the recommendations: $(field Recommends)"
status=0
lintian --fail-on error "$deb" >"$work/lintian.log" 2>&1 || status=$?
echo "lintian:" && grep -v '^running with root privileges' "$work/lintian.log"
[[ $status -eq 0 ]] || fail "lintian reports errors"

# Installed the way users do. Minimal systems often keep manual pages and
# documentation out (dpkg path-exclude); ours are let in so they can be checked.
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    -o 'DPkg::Options::=--path-include=/usr/share/man/man1/tambris*' \
    -o 'DPkg::Options::=--path-include=/usr/share/doc/tambris/*' "$deb" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log"; fail "apt-get install"; }
installed=1
mapfile -t files < <(dpkg -L tambris | while read -r path; do [[ -d $path ]] || echo "$path"; done)

export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# Both programs from the PATH that Debian gives its users (root's lacks games/).
user_path=$(sed -n 's/^ENV_PATH[[:space:]]*PATH=//p' /etc/login.defs 2>/dev/null)
user_path=${user_path:-/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games}
[[ $(PATH=$user_path command -v tambris) == /usr/games/tambris ]] || fail "tambris is not on the PATH"
[[ $(command -v tambris-cli) == /usr/bin/tambris-cli ]] || fail "tambris-cli is not on the PATH"
[[ $(tambris-cli --version) == "tambris-cli $version" ]] || fail "tambris-cli --version"
tambris-cli random -o "$work/field.tmb"
tambris-cli render "$work/field.tmb" -o "$work/field.png"
[[ $(file --brief --mime-type "$work/field.png") == image/png ]] || fail "tambris-cli render"
# The window has no way to end by itself: still running after a few seconds is a start.
status=0
PATH=$user_path QT_QPA_PLATFORM=offscreen timeout 3 tambris "$work/field.tmb" >/dev/null 2>&1 ||
    status=$?
[[ $status -eq 124 ]] || fail "tambris ended with status $status"

# The program in a folder of its own with its help beside it, /usr/games a
# link to it; the help opens from the installed program as from the build.
[[ -L /usr/games/tambris ]] || fail "/usr/games/tambris is not a link"
program=$(readlink -f /usr/games/tambris)
[[ $program == /usr/libexec/tambris/tambris && -x $program ]] ||
    fail "/usr/games/tambris leads to $program"
cmp -s "$build/Tambris.chm" "${program%/*}/Tambris.chm" || fail "no Tambris.chm beside $program"
TAMBRIS_HELP_PROGRAM=/usr/games/tambris "$build/tests/help_handler_tests" >"$work/help.log" 2>&1 ||
    { cat "$work/help.log"; fail "the installed program's help does not reach the desktop's handler"; }

# The desktop and the software centre.
id=io.github.tambris.Tambris
entry=/usr/share/applications/$id.desktop
desktop-file-validate "$entry" || fail "desktop entry does not validate"
[[ $(xdg-mime query default application/x-tambris) == "$id.desktop" ]] ||
    fail "pattern files do not open with $id.desktop"
icon=$(sed -n 's/^Icon=//p' "$entry")
[[ -f /usr/share/icons/hicolor/scalable/apps/$icon.svg ]] || fail "icon $icon not in the hicolor theme"
report=$(appstreamcli validate --no-net "/usr/share/metainfo/$id.metainfo.xml") ||
    fail "software-centre entry: $report"
[[ $(man -w tambris-cli) == /usr/share/man/man1/tambris-cli.1.gz ]] || fail "man -w tambris-cli"
[[ $(man -w tambris) == /usr/share/man/man1/tambris.1.gz ]] || fail "man -w tambris"
# The loader answers 124 ("try again") once it has found the completion.
completion=$(bash -c 'source /usr/share/bash-completion/bash_completion
    _completion_loader tambris-cli; complete -p tambris-cli' 2>&1) || true
[[ $completion == 'complete -F _tambris_cli tambris-cli' ]] || fail "bash completion: $completion"
head -n 1 /usr/share/doc/tambris/copyright | grep -q '^Format: .*copyright-format/1.0' ||
    fail "copyright file is not machine-readable"

# Removed, with nothing left.
apt-get purge -y -qq tambris >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get purge"; }
installed=
for path in "${files[@]}" /usr/share/doc/tambris; do
    [[ ! -e $path && ! -L $path ]] || fail "$path left after purge"
done
[[ -z $(xdg-mime query default application/x-tambris) ]] || fail "pattern files still open with Tambris"
echo "package checks: ${#files[@]} installed files, all gone after purge"
