#!/usr/bin/env bash
# Installs what is missing, builds, stages a runnable folder and starts the console
# in it. With --demo, a simulated printer fleet on loopback comes up first.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
stage=${VANTREL_STAGE_DIR:-$top/stage}
"$top/scripts/stage.sh" "${VANTREL_BUILD_DIR:-$top/build}" "$stage"

if [ "${1:-}" = "--demo" ]; then
  exec "$top/scripts/demo.sh" "${VANTREL_BUILD_DIR:-$top/build}" "$stage"
fi
cd "$stage"
exec ./vantrel
