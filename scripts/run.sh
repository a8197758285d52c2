#!/usr/bin/env bash
# Installs what is missing, builds the VST3 plug-in and the standalone
# program, installs the plug-in into ~/.vst3 and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"

artefacts="$root/build/plugin/Litzenwirr_artefacts/Release"
# The one place that installs the plug-in: builds themselves never copy it.
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Litzenwirr.vst3"
cp -R "$artefacts/VST3/Litzenwirr.vst3" "$HOME/.vst3/"
echo "VST3 plug-in installed: $HOME/.vst3/Litzenwirr.vst3"

program="$artefacts/Standalone/Litzenwirr"
if [ -z "${DISPLAY:-}" ]; then
  echo "No display (DISPLAY is not set): the standalone program needs one."
  echo "Built: $program"
  echo "Run it under a virtual display with:  xvfb-run -a \"$program\""
  exit 0
fi
exec "$program"
