#!/usr/bin/env bash
# Drives the bash completion of tambris-cli the way bash does on Tab: through
# the bash-completion helpers, with COMP_WORDS and COMP_CWORD set from a line.
#   check-completion.sh TAMBRIS-CLI COMPLETION-FILE
set -uo pipefail
cli=$1
source /usr/share/bash-completion/bash_completion
source "$2"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir sub && touch a.tmb b.rle c.png d.txt e.csv

failed=0
# The sorted candidates for the last word of LINE ("" when it ends in a blank).
candidates() {
    local line=$1
    COMP_LINE="$cli $line" COMP_POINT=${#COMP_LINE}
    read -r -a COMP_WORDS <<<"$COMP_LINE"
    [[ $line == *' ' || -z $line ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _tambris_cli "$cli" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}
expect() {  # LINE EXPECTED: exactly these candidates
    local got
    got=$(candidates "$1")
    [[ $got == "$2" ]] || { echo "FAIL: 'tambris-cli $1' completes to '$got', expected '$2'"; failed=1; }
}
expect_some() {  # LINE WORD...: these among the candidates
    local got word
    got=" $(candidates "$1") "
    shift
    for word; do
        [[ $got == *" $word "* ]] || { echo "FAIL: no '$word' in '$got'"; failed=1; }
    done
}

[[ $(complete -p tambris-cli) == 'complete -F _tambris_cli tambris-cli' ]] ||
    { echo "FAIL: no completion registered"; failed=1; }
expect_some '' step random render --help --version
expect 'r' 'random render'
expect '--v' '--version'
expect_some 'step -' -n -o --help
expect 'random --' '--help --nth --rules --seed --to'
expect 'step a.tmb --to ' 'rle tmb'
expect 'step ' 'a.tmb sub'
expect_some 'step a.tmb ' -n -o
expect 'step a.tmb -n ' ''
expect 'step a.tmb -n 5 -o ' 'a.tmb b.rle sub'
expect 'render a.tmb -o ' 'c.png sub'
expect 'render -o c.png ' 'a.tmb sub'
expect 'render -o c.png a' 'a.tmb'
expect 'nosuch ' ''
# Optional and repeated arguments, and a switch that changes their kind.
expect 'analyse ' 'a.tmb sub'
expect 'analyse a.tmb --series ' 'e.csv sub'
expect_some 'analyse a.tmb ' --nth --json --series
expect 'atlas ' 'a.tmb sub'
expect 'atlas --merge ' 'e.csv sub'
expect 'atlas --merge e.csv ' 'e.csv sub'
expect 'atlas e.csv --merge ' 'e.csv sub'
expect 'atlas --nth 1 --rules ' 'a.tmb b.rle c.png d.txt e.csv sub'
expect 'atlas --nth 1 --rule ' ''
expect_some 'render a.tmb ' -o --help
expect 'census --csv ' 'e.csv sub'
expect 'census --save ' 'sub'
expect 'census --rules 3 3 ' ''
expect 'census --seed ' ''
# Options as getopt_long takes them: shortened, and with the value attached.
expect 'analyse a.tmb --ser ' 'e.csv sub'
expect 'step a.tmb -n5 -o ' 'a.tmb b.rle sub'
expect 'step a.tmb -n5 ' '--help --rule --to -n -o'
expect 'census ' 'a.tmb sub'

# Where the tool has the converter between its files and Golly's.
if "$cli" convert --help >/dev/null 2>&1; then
    expect 'convert ' 'a.tmb b.rle sub'
    expect 'convert a.tmb --to ' 'rle tmb'
    expect 'convert a.tmb --at 3 ' ''
    expect 'convert a.tmb --at 3 4 ' 'a.tmb b.rle sub'
    expect 'convert --rule 3 3 2 a.tmb b' 'b.rle'
fi

((failed == 0)) && echo "completion checks passed"
exit $failed
