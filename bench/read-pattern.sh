#!/usr/bin/env bash
# Reading a large pattern file against `wc -l` on the same cached file, runs
# alternated (bench/alternate.sh): 1 GB of blank lines, and 1 GB of zeros on
# one line, each between the rule line and one cell.
#   bench/read-pattern.sh [path/to/tambris-cli] [runs]
set -euo pipefail
cli=${1:-build/release/tools/tambris-cli}
runs=${2:-5}
here=$(dirname "$0")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 - "$tmp" <<'PY'
import sys
folder = sys.argv[1]
size = 1 << 30
blank_line = b" " * 63 + b"\n"
with open(f"{folder}/blanks.tmb", "wb") as f:
    f.write(b"3 3 2\r\n")
    chunk = blank_line * (1 << 14)
    for _ in range(size // len(chunk)):
        f.write(chunk)
    f.write(b"10 12\r\n")
with open(f"{folder}/zeros.tmb", "wb") as f:
    f.write(b"3 3 2\r\n0 0")
    chunk = b"0" * (1 << 20)
    for _ in range(size // len(chunk)):
        f.write(chunk)
    f.write(b"\r\n10 12\r\n")
PY
for name in blanks zeros; do
    file=$tmp/$name.tmb
    cat "$file" >/dev/null  # into the cache
    "$cli" step "$file" -n 0 -o "$tmp/out.tmb"
    [[ $(cat "$tmp/out.tmb") == $'3 3 2\r\n10 12\r' ]] || { echo "$name: wrong result" >&2; exit 1; }
    echo "$name.tmb ($(stat -c %s "$file") bytes):"
    "$here/alternate.sh" "$runs" "'$cli' step '$file' -n 0 -o '$tmp/out.tmb'" "wc -l '$file'"
done
