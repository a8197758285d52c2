#!/usr/bin/env bash
# Runs a command on a private Xvfb display of its own, numbered from 99 up:
# headless tests run with an empty DISPLAY, and JUCE then falls back to :0,
# so no test server may ever take :0 or the user's own display. Parallel runs
# each claim their number first, and a display counts as ours only when the
# server's lock file names our Xvfb.
#   with_xvfb.sh COMMAND [ARGS...]
set -euo pipefail
work=$(mktemp -d)
xvfb_pid=
claim=
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; fi
  if [ -n "$claim" ]; then rmdir "$claim" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

ours() {
  [ -e "/tmp/.X11-unix/X$1" ] && kill -0 "$xvfb_pid" 2>/dev/null \
    && [ "$(tr -d '[:space:]' < "/tmp/.X$1-lock" 2>/dev/null)" = "$xvfb_pid" ]
}

for display in $(seq 99 199); do
  [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ] && continue
  mkdir "/tmp/.litzenwirr-xvfb-$display" 2>/dev/null || continue
  claim="/tmp/.litzenwirr-xvfb-$display"
  Xvfb ":$display" -screen 0 1920x1200x24 -nolisten tcp 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for _ in $(seq 100); do
    ours "$display" && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if ours "$display"; then
    status=0
    DISPLAY=":$display" "$@" || status=$?
    exit "$status"
  fi
  # Another server took this number between the check and the start: next one.
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=
  rmdir "$claim" 2>/dev/null || true
  claim=
done
echo "Xvfb did not start:"; cat "$work/xvfb.log"; exit 1
