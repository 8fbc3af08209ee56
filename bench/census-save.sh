#!/usr/bin/env bash
# census --save against the same census without it, runs alternated: one
# sync of the disk for the whole folder instead of one per file (target:
# well under 1 ms a file), and the system calls that sync, where strace is
# installed (target: one syncfs and one fsync of the folder).
#   bench/census-save.sh [path/to/tambris-cli] [runs]
set -euo pipefail
cli=${1:-build/release/tools/tambris-cli}
runs=${2:-5}
here=$(dirname "${BASH_SOURCE[0]}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
census="$cli census --rules 2 4 3 --soups 2000"
$census --save "$tmp/objects" >/dev/null
echo "files: $(find "$tmp/objects" -type f | wc -l)"
echo "== census --save DIR / census"
"$here/alternate.sh" "$runs" "$census --save $tmp/objects" "$census"
if command -v strace >/dev/null; then
    rm -rf "$tmp/objects"
    strace -f -q -c -e trace=fsync,fdatasync,syncfs $census --save "$tmp/objects" 2>&1 >/dev/null |
        tail -n +3
fi
