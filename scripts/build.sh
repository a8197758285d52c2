#!/usr/bin/env bash
# Configures and builds every target into build/ (Release, ccache when present).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

source "$root/scripts/ccache-launcher.sh"

cmake --preset release "${launcher[@]}" "$@"
cmake --build build --parallel "$(nproc)"
