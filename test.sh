#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under CTest.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
build=${VANTREL_BUILD_DIR:-$top/build}

. "$top/scripts/private-env.sh"

cd "$build"
ctest --output-on-failure -j"${VANTREL_JOBS:-$(nproc)}" "$@"
