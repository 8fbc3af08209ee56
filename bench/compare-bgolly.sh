#!/usr/bin/env bash
# The batch advance side by side with Golly's batch tool (Debian package
# golly, installed for this comparison only): a million generations of a
# random 60 x 135 field of about a quarter alive, rule B2/S3 on a hexagonal
# neighbourhood, on a bounded 60 x 135 plane. The first field settles into
# a cycle early, so fast-forward skips nearly all of the generations (target:
# at most 0.02 of bgolly's time); under 2 2 2 it never repeats and pays for
# every generation (bgolly takes about a minute there, so it is left out).
#   bench/compare-bgolly.sh [path/to/tambris-cli] [generations]
set -euo pipefail
cli=${1:-build/release/tools/tambris-cli}
generations=${2:-1000000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cli" random -o "$tmp/first.tmb"   # 2000 of 8100 cells alive
# A soup of the same density for bgolly, as run-length encoded rows.
awk 'BEGIN { srand(1); print "x = 60, y = 135, rule = B2/S3H:P60,135";
             for (r = 0; r < 135; r++) { line = "";
                 for (c = 0; c < 60; c++) line = line (rand() < 2000 / 8100 ? "o" : "b");
                 printf "%s%s\n", line, (r < 134 ? "$" : "!") } }' > "$tmp/soup.rle"

sed '1s/.*/2 2 2/' "$tmp/first.tmb" > "$tmp/first-222.tmb"

hyperfine --warmup 1 --runs 5 --export-markdown "$tmp/result.md" \
    -n tambris-cli "$cli step $tmp/first.tmb -n $generations -o $tmp/out.tmb" \
    -n bgolly "bgolly -q -q -a QuickLife -m $generations -o $tmp/out.rle $tmp/soup.rle" \
    -n "tambris-cli 2 2 2" "$cli step $tmp/first-222.tmb -n $generations -o $tmp/out.tmb"
cat "$tmp/result.md"
