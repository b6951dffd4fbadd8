#!/usr/bin/env bash
# Configures and builds into build/ (or $VANTREL_BUILD_DIR), with $VANTREL_JOBS
# parallel jobs (all cores when unset); ccache speeds rebuilds where installed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTREL_BUILD_DIR:-$top/build}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
cmake --build "$build" -j"${VANTREL_JOBS:-$(nproc)}"
