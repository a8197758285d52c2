#!/usr/bin/env bash
# Runs a command on a private Xvfb display of its own, numbered from 99 up:
# headless tests run with an empty DISPLAY, and JUCE then falls back to :0,
# so no test server may ever take :0 or the user's own display.
#   with_xvfb.sh COMMAND [ARGS...]
set -euo pipefail
work=$(mktemp -d)
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

for display in $(seq 99 199); do
  [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ] && continue
  Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$display" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -e "/tmp/.X11-unix/X$display" ] && kill -0 "$xvfb_pid" 2>/dev/null; then
    DISPLAY=":$display" "$@"
    exit $?
  fi
  # Another run took this number between the check and the start: next one.
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
done
echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
