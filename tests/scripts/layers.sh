#!/usr/bin/env bash
# Nothing below the windows draws: a program of communication/ or platform/
# that includes and calls Qt Widgets or Qt Gui does not build, in the plain
# form (the header is not found) or the module-qualified one (the call is
# left undefined); the same program with Qt Core alone builds.
set -euo pipefail
build=$1

failed=0
# probe target, then what its build must fail with
refused() {
  local target=$1 reason=$2 out
  if out=$(cmake --build "$build" --target "$target" 2>&1); then
    echo "$target built: it must not, below the windows' layer"
    failed=1
  elif ! grep -Eq "$reason" <<<"$out"; then
    echo "$target failed for another reason than /$reason/:"
    echo "$out" | tail -20
    failed=1
  fi
}

for layer in communication platform; do
  refused "layer_probe_${layer}_Widgets" "QWidget: No such file"
  refused "layer_probe_${layer}_QualifiedWidgets" "undefined (reference to|symbol:) .?QMessageBox::information"
  refused "layer_probe_${layer}_Gui" "QGuiApplication: No such file"
  refused "layer_probe_${layer}_QualifiedGui" "undefined (reference to|symbol:) .?QGuiApplication::setOverrideCursor"
  if ! out=$(cmake --build "$build" --target "layer_probe_${layer}_Plain" 2>&1); then
    echo "layer_probe_${layer}_Plain did not build:"
    echo "$out" | tail -20
    failed=1
  fi
done
exit $failed
