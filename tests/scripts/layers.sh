#!/usr/bin/env bash
# Widgets stay in the windows' layer: a file of communication/ that includes a
# widget header does not build, the same file without that include does.
set -euo pipefail
build=$1

if out=$(cmake --build "$build" --target layer_probe_widgets 2>&1); then
  echo "a widget include built below the windows' layer"
  exit 1
fi
if ! grep -q "QWidget: No such file" <<<"$out"; then
  echo "the widget probe failed for another reason:"
  echo "$out" | tail -20
  exit 1
fi
cmake --build "$build" --target layer_probe_plain
