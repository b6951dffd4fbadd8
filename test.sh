#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under CTest.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/deps.sh"
"$top/scripts/build.sh"
build=${VANTREL_BUILD_DIR:-$top/build}

# Tests keep their sockets, settings and scratch files in a private folder.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen
export SNMP_PERSISTENT_DIR="$work/snmp"

cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
