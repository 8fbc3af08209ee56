#!/usr/bin/env bash
# Whole-process figures of `animate --nth 1 -n 200` at full size against
# `render` of the same field, runs alternated (targets: at most 1 s and at
# most 1 MB), and the sizes of both files.
#   bench/animate.sh [path/to/tambris-cli] [runs]
set -euo pipefail
cli=${1:-build/release/tools/tambris-cli}
runs=${2:-5}
here=$(dirname "${BASH_SOURCE[0]}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cli" random -o "$tmp/first.tmb"

echo "== animate --nth 1 -n 200 / render of the same field"
"$here/alternate.sh" "$runs" "$cli animate --nth 1 -n 200 -o $tmp/a.gif" \
    "$cli render $tmp/first.tmb -o $tmp/r.png"
# The processor time of one run: where other work shares the cores, the
# times above are what the two commands got of them.
TIMEFORMAT='animate, one run: %U s user + %S s system, %R s elapsed'
time "$cli" animate --nth 1 -n 200 -o "$tmp/a.gif"
gif=$(stat -c %s "$tmp/a.gif") png=$(stat -c %s "$tmp/r.png")
awk -v g="$gif" -v p="$png" 'BEGIN {
    printf "GIF: %d bytes (%.2f MB)  PNG: %d bytes  GIF / PNG = %.1f\n", g, g / 1e6, p, g / p }'
