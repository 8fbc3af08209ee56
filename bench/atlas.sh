#!/usr/bin/env bash
# Whole-process figures of the rule atlas of the first random field, runs
# alternated:
#   atlas with G = 10^5 against step -n 100000 under 2 2 2 (target <= 12),
#   the same atlas writing only its table, against the same step,
#   atlas with G = 10^6 on one thread against two (target >= 1.7);
# and one run of atlas --all --csv with G = 10^4 on all cores (target <= 60 s).
#   bench/atlas.sh [path/to/tambris-cli] [runs]
set -euo pipefail
cli=${1:-build/release/tools/tambris-cli}
runs=${2:-5}
here=$(dirname "${BASH_SOURCE[0]}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cli" random -o "$tmp/first.tmb"
sed '1s/.*/2 2 2/' "$tmp/first.tmb" > "$tmp/first-222.tmb"

echo "== atlas G = 10^5 / step -n 100000 under 2 2 2"
"$here/alternate.sh" "$runs" "$cli atlas --nth 1 -o $tmp/a.png --csv $tmp/a.csv" \
    "$cli step $tmp/first-222.tmb -n 100000 -o $tmp/s.tmb"
echo "== atlas G = 10^5, table only / step -n 100000 under 2 2 2"
"$here/alternate.sh" "$runs" "$cli atlas --nth 1 --csv $tmp/a.csv" \
    "$cli step $tmp/first-222.tmb -n 100000 -o $tmp/s.tmb"
echo "== atlas G = 10^6: one thread / two threads"
"$here/alternate.sh" "$(( (runs + 1) / 2 ))" \
    "$cli atlas --nth 1 --max 1000000 --threads 1 -o $tmp/1.png" \
    "$cli atlas --nth 1 --max 1000000 --threads 2 -o $tmp/2.png"
echo "== atlas --all --csv, G = 10^4"
start=${EPOCHREALTIME/[.,]/}
"$cli" atlas --nth 1 --all --max 10000 --csv "$tmp/all.csv"
awk -v t=$(( ${EPOCHREALTIME/[.,]/} - start )) 'BEGIN { printf "%.2f s (target <= 60 s)\n", t / 1e6 }'
