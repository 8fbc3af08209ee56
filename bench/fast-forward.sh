#!/usr/bin/env bash
# Whole-process figures of fast-forward and analyse on the first random field
# under the default rules, runs alternated:
#   step -n 10^18 against step -n 0 (target <= 1.5),
#   analyse --series --plot against render (target <= 3).
#   bench/fast-forward.sh [path/to/tambris-cli] [runs]
set -euo pipefail
cli=${1:-build/release/tools/tambris-cli}
runs=${2:-30}
here=$(dirname "${BASH_SOURCE[0]}")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$cli" random -o "$tmp/first.tmb"

echo "== step -n 10^18 / step -n 0"
"$here/alternate.sh" "$runs" "$cli step $tmp/first.tmb -n 1000000000000000000 -o $tmp/far.tmb" \
    "$cli step $tmp/first.tmb -n 0 -o $tmp/same.tmb"
echo "== analyse --series --plot / render"
"$here/alternate.sh" "$runs" \
    "$cli analyse $tmp/first.tmb --series $tmp/s.csv --plot $tmp/p.png" \
    "$cli render $tmp/first.tmb -o $tmp/r.png"
