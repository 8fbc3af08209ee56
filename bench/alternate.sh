#!/usr/bin/env bash
# Times two commands as whole processes, runs alternated (A B A B ...), and
# prints the median of each and the ratio A / B.
#   bench/alternate.sh RUNS 'COMMAND A' 'COMMAND B'
set -euo pipefail
runs=$1 a=$2 b=$3
now() { echo "${EPOCHREALTIME/[.,]/}"; }  # microseconds
times_a=() times_b=()
bash -c "$a" >/dev/null 2>&1; bash -c "$b" >/dev/null 2>&1  # warm-up
for ((i = 0; i < runs; i++)); do
    t=$(now); bash -c "exec $a" >/dev/null 2>&1; times_a+=($(($(now) - t)))
    t=$(now); bash -c "exec $b" >/dev/null 2>&1; times_b+=($(($(now) - t)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
ma=$(median "${times_a[@]}") mb=$(median "${times_b[@]}")
awk -v a="$ma" -v b="$mb" -v ca="$a" -v cb="$b" 'BEGIN {
    printf "A: %9.2f ms  %s\nB: %9.2f ms  %s\nA / B = %.3f\n", a / 1000, ca, b / 1000, cb, a / b }'
