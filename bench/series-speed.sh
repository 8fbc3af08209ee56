#!/usr/bin/env bash
# analyse --series into /dev/null against plain analyse, on a field that never
# repeats (the first random field under 2 2 2) to G = 2 * 10^6, runs
# alternated (target: at most 1.5).
#   bench/series-speed.sh [path/to/tambris-cli] [runs]
set -euo pipefail
cli=${1:-build/release/tools/tambris-cli}
runs=${2:-5}
here=$(dirname "${BASH_SOURCE[0]}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cli" random -o "$tmp/first.tmb"
sed '1s/.*/2 2 2/' "$tmp/first.tmb" > "$tmp/never.tmb"
echo "== analyse --series /dev/null / analyse"
"$here/alternate.sh" "$runs" "$cli analyse $tmp/never.tmb --max 2000000 --series /dev/null" \
    "$cli analyse $tmp/never.tmb --max 2000000"
echo "== analyse --series FILE / analyse"
"$here/alternate.sh" "$runs" "$cli analyse $tmp/never.tmb --max 2000000 --series $tmp/s.csv" \
    "$cli analyse $tmp/never.tmb --max 2000000"
