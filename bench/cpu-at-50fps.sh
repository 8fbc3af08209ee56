#!/usr/bin/env bash
# CPU cost of a run of the real window at 50 (and, for comparison, 10)
# generations per second, on the first random field, under Xvfb:
#   bench/cpu-at-50fps.sh [path/to/tambris] [seconds]
# Needs Xvfb and xdotool. Prints the share of one core the process used.
set -euo pipefail
exe=${1:-build/release/tambris}
seconds=${2:-20}
tmp=$(mktemp -d)
chmod 700 "$tmp"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$tmp/display" &
xvfb=$!
trap 'kill $app $xvfb 2>/dev/null; rm -rf "$tmp"' EXIT
for _ in $(seq 50); do [[ -s "$tmp/display" ]] && break; sleep 0.1; done
export DISPLAY=:$(cat "$tmp/display")

XDG_RUNTIME_DIR=$tmp QT_QPA_PLATFORM=xcb "$exe" &
app=$!
for _ in $(seq 100); do win=$(xdotool search --onlyvisible --name '^Тамбрис$' 2>/dev/null | tail -1) && [[ -n $win ]] && break; sleep 0.1; done
eval "$(xdotool getwindowgeometry --shell "$win")"
menu() {  # open the first menu ("Игра") by mouse, then walk with keys
    xdotool mousemove $((X + 15)) $((Y + 8)); sleep 0.2; xdotool click 1; sleep 0.3; xdotool key "$@"; sleep 0.5
}
cpu_ticks() { awk '{print $14 + $15}' "/proc/$app/stat"; }
measure() {
    local before after
    before=$(cpu_ticks); sleep "$seconds"; after=$(cpu_ticks)
    awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" -v s="$seconds" 'BEGIN { printf "%.1f", 100 * t / hz / s }'
}

menu Down Down Return          # Игра > Случайно
xdotool key F2; sleep 1        # Пуск, at the starting 10 per second
at10=$(measure)
menu Right Down Return         # Параметры > Скорость
speed=$(xdotool search --onlyvisible --name '^Скорость$' | tail -1)
eval "$(xdotool getwindowgeometry --shell "$speed")"
scale=$(awk -v w="$WIDTH" 'BEGIN { print w / 297 }')
xdotool mousemove $(awk -v x="$X" -v y="$Y" -v s="$scale" 'BEGIN { printf "%d %d", x + 32 * s, y + 48 * s }')
sleep 0.2; xdotool click 1; sleep 0.2; xdotool key Return; sleep 1
at50=$(measure)
echo "tambris run on the first random field over ${seconds} s: ${at10} % of one core at 10/s, ${at50} % at 50/s"
