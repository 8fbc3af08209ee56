#!/usr/bin/env bash
# Peak memory of the merges on files that are no table (50 MB of line ends,
# of commas, of one field) and on a real census table: the tables are read a
# row at a time and checked as they come, so garbage is refused at its first
# line in little memory (target: at most 16 MB; 3.5 GB for the line ends and
# 2.1 GB for the commas when a table was read whole). Needs GNU time.
#   bench/table-memory.sh [path/to/tambris-cli]
set -euo pipefail
cli=${1:-build/release/tools/tambris-cli}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
head -c 50000000 /dev/zero | tr '\0' '\n' > "$tmp/newlines.csv"
head -c 50000000 /dev/zero | tr '\0' ',' > "$tmp/commas.csv"
head -c 50000000 /dev/zero | tr '\0' 'x' > "$tmp/field.csv"
"$cli" census --soups 20000 --csv "$tmp/census.csv" > /dev/null
printf '%-8s %-14s %10s\n' command input peak_kB
for command in census atlas; do
    for input in newlines commas field census; do
        peak=$(/usr/bin/time -f %M "$cli" "$command" --merge "$tmp/$input.csv" \
            --csv /dev/null 2>&1 >/dev/null | tail -1 || true)
        printf '%-8s %-14s %10s\n' "$command" "$input" "$peak"
    done
done
