#!/usr/bin/env bash
# Peak memory of `analyse --series` on a field that never repeats (the first
# random field under 2 2 2), so that the series runs to G: the table is
# written as it is made, so the peak does not grow with G beyond the
# analysis's own 4 bytes a generation up to G = 2^21 (target: at most 12 MB
# at every G; 110 MB at G = 4 * 10^6 when the series was kept whole).
# Needs GNU time (/usr/bin/time).
#   bench/series-memory.sh [path/to/tambris-cli]
set -euo pipefail
cli=${1:-build/release/tools/tambris-cli}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cli" random -o "$tmp/first.tmb"
sed '1s/.*/2 2 2/' "$tmp/first.tmb" > "$tmp/never.tmb"
printf '%10s %12s %14s\n' G peak_kB series_bytes
for g in 100000 1000000 4000000; do
    peak=$(/usr/bin/time -f %M "$cli" analyse "$tmp/never.tmb" --max "$g" \
        --series "$tmp/series.csv" 2>&1 >/dev/null | tail -1)
    printf '%10s %12s %14s\n' "$g" "$peak" "$(stat -c %s "$tmp/series.csv")"
done
