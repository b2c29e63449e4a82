#!/usr/bin/env bash
# Cores the game's animated screens cost while the player does nothing, against the floor in the
# same run: bench_frame_bench --floor-window, a 720 × 1280 window drawing a clear and one triangle
# at 4× multisampling 60 times a second. Each program runs in its own Xvfb display (Mesa's software
# renderer, llvmpipe) as a new player, in a scratch folder; its CPU (every thread, /proc/PID/stat)
# is counted over SECONDS once the screen is up. xdotool taps the title's play button.
#
#   bench/screen_cpu.sh [BUILD_DIR] [SECONDS]      (defaults: build, 5)
#   GAME=/other/build/bin/jamgrid bench/screen_cpu.sh   holds another build's game against this floor
#   SHOTS=DIR bench/screen_cpu.sh                      also writes each screen's window as DIR/NAME.png
set -euo pipefail

build=${1:-build}
seconds=${2:-5}
here=$(cd "$(dirname "$0")" && pwd)
game="${GAME:-$build/bin/jamgrid}"
floor="$build/bin/bench_frame_bench"
for program in "$game" "$floor" Xvfb xdotool xwd xwdtopnm pnmcut pnmtopng; do
  command -v "$program" > /dev/null || { echo "screen_cpu: $program not found (build first; scripts/deps)" >&2; exit 1; }
done

scratch=$(mktemp -d)
xvfb=""
running=""
cleanup() {
  [ -n "$running" ] && kill "$running" 2> /dev/null && wait "$running" 2> /dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2> /dev/null && wait "$xvfb" 2> /dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1400x24 -nolisten tcp > /dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

# measure NAME ACTION PROGRAM ARGS...: starts the program, lets it settle, runs ACTION (a shell
# function name or "none"), and prints the cores it used over the next $seconds.
measure() {
  local name=$1 action=$2
  shift 2
  rm -rf "$scratch/home" && mkdir -p "$scratch/home"
  XDG_DATA_HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home" "$@" > "$scratch/log" 2>&1 &
  running=$!
  sleep 4
  [ "$action" != none ] && "$action"
  sleep 1
  local a b
  a=$(cpu_ticks "$running")
  sleep "$seconds"
  b=$(cpu_ticks "$running")
  if [ -n "${SHOTS:-}" ]; then
    mkdir -p "$SHOTS"
    local file
    file="$SHOTS/$(echo "$name" | tr -c 'A-Za-z0-9\n' '_' | sed 's/__*/_/g; s/_$//').png"
    # From the root window (its plain 24-bit visual), cut to the game's window.
    local id x y w h
    id=$(xdotool search --pid "$running" | tail -1)
    eval "$(xdotool getwindowgeometry --shell "$id" | grep -E '^(X|Y|WIDTH|HEIGHT)=')"
    xwd -silent -root | xwdtopnm 2> /dev/null | pnmcut -left "$X" -top "$Y" -width "$WIDTH" -height "$HEIGHT" |
      pnmtopng > "$file"
  fi
  kill "$running" 2> /dev/null || true
  wait "$running" 2> /dev/null || true
  running=""
  awk -v a="$a" -v b="$b" -v t="$ticks" -v s="$seconds" -v n="$name" 'BEGIN { printf "%-28s %.3f cores\n", n, (b - a) / t / s }'
}

window() { xdotool search --name '^Jamgrid$' | head -1; }
tap_play() { xdotool mousemove --window "$(window)" 360 905 click 1; sleep 2; }

floor_line=$(measure "floor (4x MSAA, 60 fps)" none "$floor" --floor-window)
echo "$floor_line"
floor_cores=$(echo "$floor_line" | awk '{print $(NF-1)}')
report() {
  local line
  line=$(measure "$@")
  echo "$line" | awk -v f="$floor_cores" '{ printf "%s  (%.2f of the floor)\n", $0, $(NF-1) / f }'
}
report "title" none "$game"
report "play (tutorial, goal glow)" tap_play "$game"
report "6x6x6 stage (box.txt)" none "$game" --stage "$here/data/box.txt"
