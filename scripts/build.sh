#!/usr/bin/env bash
# Configures and builds the project into build/ (or $KELVARO_BUILD_DIR); KELVARO_BUILD_TYPE=Release
# leaves out the debug information where disk is short.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${KELVARO_BUILD_DIR:-$top/build}
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${KELVARO_BUILD_TYPE:-RelWithDebInfo}" >/dev/null
cmake --build "$build" -j"${KELVARO_JOBS:-$(nproc)}"
