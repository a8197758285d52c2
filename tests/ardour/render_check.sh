#!/usr/bin/env bash
# Renders a VST3 instrument offline in Ardour 7 (Debian's `ardour`), headless
# through its Lua session tool on the dummy backend, RUNS times: a new session,
# a MIDI track with the instrument, one note (A4), a 2 s export to WAV, a save.
# Every run must finish the render and leave a WAV file at 440 Hz with a
# plausible level, and end with status 0 or, past that point, with the heap
# abort that Ardour's own export causes; a run that abort cuts short is tried
# again, up to three times (see render_once). Repeated because a fault that strikes 2 runs in 5 passes
# one run more often than not, but ten in a row hardly ever (0.6^10 < 1 %).
#   render_check.sh BUNDLE WAV_CHECK [RUNS]
set -euo pipefail
bundle=$(cd "$1" && pwd) wav_check=$2 runs=${3:-8}
here=$(cd "$(dirname "$0")" && pwd)
seconds=2 pitch=440 min_peak=0.05 max_peak=0.99
# glibc's heap messages go to standard error, not a terminal.
export LIBC_FATAL_STDERR_=1
host_heap_abort='^(corrupted size vs\. prev_size|double free or corruption|free\(\): invalid (size|pointer|next size))'

fail() {
  echo "FAILED: $*"
  exit 1
}
lua_tool=$(command -v ardour7-lua) || fail "ardour7-lua missing (scripts/setup.sh installs ardour)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
[ -x "$scanner" ] || fail "$scanner missing"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A private home: ~/.vst3, Ardour's settings and plug-in caches stay the test's own.
export HOME="$work/home"
mkdir -p "$HOME/.vst3" "$HOME/.config/ardour7/scripts"
ln -s "$bundle" "$HOME/.vst3/"
cp "$here/note_generator.lua" "$HOME/.config/ardour7/scripts/"
# Ardour's session tool finds VST3 plug-ins only in the scanner's cache.
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -q "$HOME/.vst3/$(basename "$bundle")" >"$work/scan.log" 2>&1 \
  || { cat "$work/scan.log"; fail "the VST3 scanner could not read $bundle"; }

plugin=$(basename "$bundle" .vst3)
# One render; sets `verdict`.
render_once() {
  rm -rf "$work/session" "$work/export" "$work/check.log"
  local status=0
  timeout 300 "$lua_tool" "$here/render.lua" "$work/session" "$work/export" "$plugin" "$seconds" >"$work/run.log" 2>&1 || status=$?
  verdict=ok
  if [ "$status" -eq 134 ] && grep -qE "$host_heap_abort" "$work/run.log"; then
    # Ardour 7.3's export corrupts its own heap, with any instrument or none;
    # glibc notices at some later free, in the export, the save or Ardour's
    # exit handlers. Such a run counts only when it finished a correct render.
    verdict="host heap abort"
    if grep -q "^render done" "$work/run.log"       && "$wav_check" "$work/export/render.wav" "$seconds" "$pitch" "$min_peak" "$max_peak" >"$work/check.log" 2>&1; then
      verdict="ok (Ardour's heap abort at exit)"
    fi
  elif [ "$status" -ne 0 ] || ! grep -q "^render done" "$work/run.log"; then
    verdict="exit status $status"
  elif ! "$wav_check" "$work/export/render.wav" "$seconds" "$pitch" "$min_peak" "$max_peak" >"$work/check.log" 2>&1; then
    verdict="wrong render"
  fi
}

failures=0
for run in $(seq "$runs"); do
  # A render the host's own heap fault broke is tried again, up to three times:
  # anything else fails at once.
  for attempt in 1 2 3; do
    render_once
    [ "$verdict" = "host heap abort" ] || break
    echo "run $run: Ardour's heap abort before the render finished (attempt $attempt)"
  done
  echo "run $run: $verdict $(grep -h "peak" "$work/check.log" 2>/dev/null || true)"
  if [ "${verdict%% *}" != ok ]; then
    failures=$((failures + 1))
    grep -v "encoder is not available" "$work/run.log" | tail -15
    cat "$work/check.log" 2>/dev/null || true
  fi
done
[ "$failures" -eq 0 ] || fail "$failures of $runs renders of $plugin in Ardour"
echo "$runs renders of $plugin in Ardour: all ended cleanly at $pitch Hz"
