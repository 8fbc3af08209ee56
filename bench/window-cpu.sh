#!/usr/bin/env bash
# CPU share of the real window running at 50 generations per second under
# Xvfb, over SECONDS each: on the first random field (rules 3 3 2) and on the
# same field under 2 2 2, which never repeats; and, as the floor of the
# event loop and the timer, an empty field. With several executables (say
# a build before a change and one after) the runs alternate, ROUNDS times,
# and the medians are printed:
#   bench/window-cpu.sh [seconds] [rounds] path/to/tambris [path/to/other/tambris ...]
# Needs Xvfb, xdotool and tambris-cli beside the first executable's build
# (or TAMBRIS_CLI).
set -euo pipefail
[[ -n ${TRACE:-} ]] && set -x
seconds=${1:-30}
rounds=${2:-1}
shift 2 || true
exes=("${@:-build/release/tambris}")
cli=${TAMBRIS_CLI:-$(dirname "${exes[0]}")/tools/tambris-cli}
tmp=$(mktemp -d)
chmod 700 "$tmp"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" &
xvfb=$!
app=
trap 'kill $app $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 50); do [[ -s "$tmp/display" ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")

"$cli" random -o "$tmp/first.tmb"
{ printf '2 2 2\r\n'; tail -n +2 "$tmp/first.tmb"; } >"$tmp/never.tmb"
printf '3 3 2\r\n' >"$tmp/empty.tmb"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
# One run: the window opens FILE, is set to 50 a second and started; the
# share of one core it then takes over the seconds given.
run() {
    local exe=$1 file=$2 win speed scale before after
    XDG_RUNTIME_DIR=$tmp QT_QPA_PLATFORM=xcb "$exe" "$file" &
    app=$!
    for _ in $(seq 100); do win=$(xdotool search --onlyvisible --name '^Тамбрис$' 2>/dev/null | tail -1) && [[ -n $win ]] && break; sleep 0.1; done
    eval "$(xdotool getwindowgeometry --shell "$win")"
    # A click on the menu bar gives the window the keyboard (there is no window manager).
    xdotool mousemove $((X + 15)) $((Y + 8)); sleep 0.2; xdotool click 1; sleep 0.3; xdotool key Escape; sleep 0.3
    xdotool key F2; sleep 1  # Пуск, at the starting 10 a second
    xdotool mousemove $((X + 15)) $((Y + 8)); sleep 0.2; xdotool click 1; sleep 0.3
    xdotool key Right Down Return; sleep 0.5  # Параметры > Скорость
    speed=$(xdotool search --onlyvisible --name '^Скорость$' | tail -1)
    eval "$(xdotool getwindowgeometry --shell "$speed")"
    scale=$(awk -v w="$WIDTH" 'BEGIN { print w / 297 }')
    xdotool mousemove $(awk -v x="$X" -v y="$Y" -v s="$scale" 'BEGIN { printf "%d %d", x + 32 * s, y + 48 * s }')
    sleep 0.2; xdotool click 1; sleep 0.2; xdotool key Return; sleep 1
    before=$(cpu_ticks); sleep "$seconds"; after=$(cpu_ticks)
    kill "$app"; wait "$app" 2>/dev/null || true
    app=
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * t / hz / s }'
}
declare -A shares
for ((round = 0; round < rounds; round++)); do
    for field in first never empty; do
        for i in "${!exes[@]}"; do
            shares[$i,$field]+="$(run "${exes[$i]}" "$tmp/$field.tmb") "
        done
    done
done
median() { printf '%s\n' $1 | sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
for i in "${!exes[@]}"; do
    echo "${exes[$i]}: at 50/s over ${seconds} s, median of ${rounds}:" \
        "first random field $(median "${shares[$i,first]}") % of one core," \
        "never-repeating field (2 2 2) $(median "${shares[$i,never]}") %," \
        "empty field $(median "${shares[$i,empty]}") %" \
        "(runs: ${shares[$i,first]}/ ${shares[$i,never]}/ ${shares[$i,empty]})"
done
