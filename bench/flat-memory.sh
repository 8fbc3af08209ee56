#!/usr/bin/env bash
# Peak resident memory of outputs that could grow with the work, each at a
# few sizes (targets: flat in the size, none above 150 MB):
#   14 KB saved over a file of 300 MB with a second name (rewritten in place;
#   its old bytes are kept aside on disk, only as far as they are written over);
#   analyse --plot to G = 10^5, 10^6, 4 * 10^6 on a field that never repeats
#   (a few points per pixel column kept, not every generation);
#   animate -n 500, 2000, 8000 of the same field (the GIF written as encoded).
# Needs GNU time (/usr/bin/time).
#   bench/flat-memory.sh [path/to/tambris-cli]
set -euo pipefail
cli=${1:-build/release/tools/tambris-cli}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

echo "== random -o FILE over a hard-linked file"
printf '%12s %12s\n' old_MB peak_kB
for mb in 3 300; do
    head -c "${mb}M" /dev/zero > "$tmp/big.tmb"
    ln -f "$tmp/big.tmb" "$tmp/other.tmb"
    printf '%12s %12s\n' "$mb" "$(peak "$cli" random -o "$tmp/big.tmb")"
    cmp -s "$tmp/big.tmb" "$tmp/other.tmb" || echo "the two names differ"
done
rm -f "$tmp/big.tmb" "$tmp/other.tmb"

"$cli" random -o "$tmp/first.tmb"
sed '1s/.*/2 2 2/' "$tmp/first.tmb" > "$tmp/never.tmb"
echo "== analyse --plot, a field that never repeats"
printf '%12s %12s\n' G peak_kB
for g in 100000 1000000 4000000; do
    printf '%12s %12s\n' "$g" "$(peak "$cli" analyse "$tmp/never.tmb" --max "$g" --plot "$tmp/p.png")"
done
echo "== animate, the same field"
printf '%12s %12s %12s\n' frames peak_kB gif_MB
for n in 500 2000 8000; do
    kb=$(peak "$cli" animate "$tmp/never.tmb" -n "$n" -o "$tmp/a.gif")
    printf '%12s %12s %12s\n' "$n" "$kb" "$(($(stat -c %s "$tmp/a.gif") / 1000000))"
done
