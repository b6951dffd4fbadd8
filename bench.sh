#!/usr/bin/env bash
# Installs what is missing, builds, then runs every benchmark (build/bin/bench_*)
# in turn; each prints its figures as "name: value unit" lines.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
build=${VANTREL_BUILD_DIR:-$top/build}

. "$top/scripts/private-env.sh"
export VANTREL_SETTINGS="$work/Vantrel.ini"

status=0
shopt -s nullglob
for bench in "$build"/bin/bench_*; do
  [ -x "$bench" ] || continue
  if ! "$bench"; then
    echo "$(basename "$bench"): failed" >&2
    status=1
  fi
done
exit $status
