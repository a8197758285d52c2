#!/usr/bin/env bash
# The standalone program as a user starts it: with a JACK server running it
# opens its window with the editor, and a click on the on-screen keyboard
# plays a note through JACK. Needs a display (run it through with_xvfb.sh).
#   standalone_check.sh PROGRAM SCREENSHOT_CHECK JACK_PEAK PICTURES_DIR
set -euo pipefail
program=$1 screenshot_check=$2 jack_peak=$3 pictures=$4
: "${DISPLAY:?needs a display}"
mkdir -p "$pictures"
pictures=$(cd "$pictures" && pwd)
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*"
  for log in "$work"/*.log; do echo "--- $log"; tail -20 "$log"; done
  exit 1
}

# A JACK server of our own, under its own name; the program finds it through the environment.
export JACK_DEFAULT_SERVER="litzenwirr-check-$$"
jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  jack_lsp >/dev/null 2>&1 && break
  sleep 0.1
done
jack_lsp >/dev/null 2>&1 || fail "jackd did not start"

# A fresh home, so no settings of an earlier run choose the audio device.
mkdir -p "$work/home"
HOME="$work/home" "$program" >"$work/program.log" 2>&1 &
program_pid=$!
pids+=("$program_pid")

# A window named Litzenwirr exists before it is mapped, and the program may
# replace it while it starts: only a viewable one can be captured.
viewable_window() {
  local id
  for id in $(xwininfo -root -tree 2>/dev/null | awk '/"Litzenwirr"/ { print $1 }'); do
    if xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable"; then
      echo "$id"
      return
    fi
  done
}
window=
deadline=$((SECONDS + 60))
while [ -z "$window" ] && [ "$SECONDS" -lt "$deadline" ]; do
  window=$(viewable_window)
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended early"
  [ -n "$window" ] || sleep 0.1
done
[ -n "$window" ] || fail "no viewable window named Litzenwirr within 60 s"

# Its outputs appear in JACK once the device is open.
for _ in $(seq 100); do
  jack_lsp 2>/dev/null | grep -q "Litzenwirr" && break
  sleep 0.1
done
jack_lsp >"$work/ports.log" 2>&1 || true
# Captured until the editor's first frames are painted; a capture may still
# meet a window that was just replaced, so the viewable one is found again.
captured=
deadline=$((SECONDS + 30))
while [ -z "$captured" ] && [ "$SECONDS" -lt "$deadline" ]; do
  window=$(viewable_window)
  if [ -n "$window" ] && xwd -silent -id "$window" -out "$work/window.xwd" 2>"$work/xwd.log" \
    && "$screenshot_check" "$work/window.xwd" "$pictures/standalone.png" >"$work/check.log" 2>&1; then
    captured=yes
  else
    sleep 0.5
  fi
done
cat "$work/check.log"
[ -n "$captured" ] || fail "the window does not show the editor within 30 s"

read -r _ x y < <(grep '^click' "$work/check.log")
silence=$("$jack_peak" Litzenwirr 1 | awk '{ print $2 }')
"$jack_peak" Litzenwirr 2 >"$work/note.txt" &
peak_pid=$!
sleep 0.3
xdotool mousemove --window "$window" "$x" "$y" mousedown 1
sleep 1
xdotool mouseup 1
wait "$peak_pid"
note=$(awk '{ print $2 }' "$work/note.txt")
echo "output peak: $silence before the click, $note while middle C is held"
awk -v s="$silence" -v n="$note" 'BEGIN { exit !(s < 0.001 && n > 0.01) }' || fail "no note heard from a click on the keyboard"

kill "$program_pid"
wait "$program_pid" 2>/dev/null || true
echo "standalone check passed"
