# Sourced by test.sh and bench.sh: sockets, settings and scratch files of a run
# go to a private folder that is removed when the run ends.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/runtime" "$work/tmp"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" TMPDIR="$work/tmp" QT_QPA_PLATFORM=offscreen
export SNMP_PERSISTENT_DIR="$work/snmp"
