#!/usr/bin/env bash
# Installs what is missing, builds, then runs every benchmark (build/bin/bench_*)
# in turn; each prints its figures as "name: value unit" lines.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
build=${VANTREL_BUILD_DIR:-$top/build}

# Benchmarks keep their sockets, settings and scratch files in a private folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen
export SNMP_PERSISTENT_DIR="$work/snmp" VANTREL_SETTINGS="$work/Vantrel.ini"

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
