#!/usr/bin/env bash
# Measures the CPU the running window costs: the program on a virtual display, fed by the simulated
# detector, over a minute of its own CPU time (user + system, from /proc), first with the spectrum
# alone, then with a peak selected so the fit runs every buffer.
# Usage: bash scripts/cpu-use.sh [path/to/halvermoss] [seconds]   (default build/bin/halvermoss, 60)
# Each figure is followed by its split over the program's threads: the window's own (main), the
# simulated detector's, and Qt's connection to the X server.
# With PERF=1 it also records where the time goes (perf, cpu-clock) into cpu-use.perf.data.
# With BUSY=1 every CPU runs a spinning loop at the lowest priority meanwhile, which the program
# pre-empts at once: its CPUs never go idle between buffers. On a virtual machine waking an idle
# CPU ten times a second costs the program much of its time (cold caches, the halt and the wake),
# and this shows how much.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$root/build/bin/halvermoss}
seconds=${2:-60}

if [ -z "${HALVERMOSS_CPU_DISPLAY:-}" ]; then
  export HALVERMOSS_CPU_DISPLAY=1
  exec xvfb-run -a -s '-screen 0 1280x900x24' bash "$0" "$program" "$seconds"
fi

# The simulated detector opens only under its own number, chosen in the settings file beside the
# program; a copy of the program in a scratch folder leaves the build's settings file alone.
scratch=$(mktemp -d)
cp "$program" "$scratch/halvermoss"
cp "$root/isotopes.ini" "$scratch/"
printf '[Settings]\r\nAudioDevice=1000\r\n' >"$scratch/halvermoss.ini"
(cd "$scratch" && exec ./halvermoss) &
pid=$!
spinners=()
trap 'kill "$pid" "${spinners[@]}" 2>/dev/null || true; rm -rf "$scratch"' EXIT
if [ "${BUSY:-0}" = 1 ]; then
  for _ in $(seq "$(nproc)"); do nice -n 19 bash -c 'while :; do :; done' & spinners+=($!); done
fi

window=$(xdotool search --sync --onlyvisible --name '^Halvermoss' | head -1)
xdotool windowmove --sync "$window" 0 0 || true
eval "$(xdotool getwindowgeometry --shell "$window")"   # WIDTH HEIGHT X Y

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
# Each thread's CPU ticks, by thread id and name; the window's own thread is called "main".
thread_ticks() {
  local task tid name
  for task in /proc/"$pid"/task/*; do
    tid=${task##*/}
    name=$(cat "$task/comm" 2>/dev/null) || continue
    [ "$tid" = "$pid" ] && name=main
    # The fields after the name's closing bracket, from the state on: user and system time are 12 and 13.
    echo "$tid ${name// /_} $(sed 's/^.*) //' "$task/stat" | awk '{ print $12 + $13 }')"
  done | sort -k1,1
}
hz=$(getconf CLK_TCK)
measure() {
  local label=$1 before after start end threads_before
  threads_before=$(thread_ticks)
  before=$(ticks); start=$(date +%s.%N)
  if [ "${PERF:-0}" = 1 ]; then
    perf record -q -e cpu-clock -g -p "$pid" -o "$root/cpu-use-$label.perf.data" -- sleep "$seconds" 2>/dev/null
  else
    sleep "$seconds"
  fi
  after=$(ticks); end=$(date +%s.%N)
  awk -v t=$((after - before)) -v hz="$hz" -v s="$start" -v e="$end" -v l="$label" \
    'BEGIN { printf "%-16s %.2f %% of one core (%d ticks over %.1f s)\n", l, 100 * t / hz / (e - s), t, e - s }'
  # Where it went, thread by thread (threads that took no time are left out).
  join <(echo "$threads_before") <(thread_ticks) | awk -v hz="$hz" -v s="$start" -v e="$end" \
    '$5 > $3 { printf "  %-16s %.2f %%\n", $2, 100 * ($5 - $3) / hz / (e - s) }'
}

sleep 5   # start-up and the first buffers are not the steady state
measure spectrum

# A selection over the Cs-137 photopeak (channels 560..690 at gain x32), as scripts/screenshot.sh makes it.
menu=25
plot_left=$((X + 16 + 30))
plot_width=$((WIDTH - 44 - 30 - 17))
column() { echo $((plot_left + $1 * plot_width / 1024)); }
row=$((Y + menu + 120 + 200))
xdotool mousemove "$(column 560)" "$row"; sleep 0.05; xdotool mousedown 1
for channel in $(seq 560 10 690); do xdotool mousemove "$(column "$channel")" "$row"; sleep 0.05; done
xdotool mouseup 1
sleep 2
measure spectrum+fit
