#!/usr/bin/env bash
# Whole-process figures of the census, runs alternated:
#   10^5 soups on one thread against two (target: T = 2 at least 1.6 times as fast),
#   the greatest resident memory for 10^4 and 10^5 soups (flat in N), and for
#   10^6 soups under 2 3 3 on 8 threads (at most 740 MB),
#   10^4 seeded soups against 10^4 of the generator's, one thread,
#   random --nth 1000000 against --nth 1 (the jump ahead: about equal).
#   bench/census.sh [path/to/tambris-cli] [runs]
set -euo pipefail
cli=${1:-build/release/tools/tambris-cli}
runs=${2:-3}
here=$(dirname "${BASH_SOURCE[0]}")

echo "== census of 10^5 soups: one thread / two threads"
"$here/alternate.sh" "$runs" "$cli census --soups 100000 --threads 1" \
    "$cli census --soups 100000 --threads 2"
echo "== greatest resident memory (KB) by soups, two threads"
for n in 10000 100000; do
    /usr/bin/time -f "N = $n: %M KB, %e s, %U s user" "$cli" census --soups "$n" > /dev/null
done
/usr/bin/time -f "N = 1000000 under 2 3 3, 8 threads: %M KB, %e s" "$cli" census --soups 1000000 \
    --rules 2 3 3 --threads 8 > /dev/null
echo "== census of 10^4 soups, one thread: --seed / the generator's"
"$here/alternate.sh" "$runs" "$cli census --soups 10000 --threads 1 --seed bench" \
    "$cli census --soups 10000 --threads 1"
echo "== random --nth 1000000 / --nth 1"
"$here/alternate.sh" "$((runs * 3))" "$cli random --nth 1000000" "$cli random --nth 1"
