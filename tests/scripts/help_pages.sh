#!/usr/bin/env bash
# The help pages are sound HTML whose links all lead somewhere, and the staged
# console folder ships every one of them.
set -euo pipefail
build=$1
src=$2

python3 "$src/tests/scripts/help_pages.py" --self-test "$src/resources/help"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$src/scripts/stage.sh" "$build" "$work/stage" >/dev/null
shipped=$(cd "$work/stage/help" && find . -type f | sort)
pages=$(cd "$src/resources/help" && find . -type f | sort)
if [ "$shipped" != "$pages" ]; then
  echo "the staged help folder differs from resources/help:"
  diff <(echo "$pages") <(echo "$shipped") || true
  exit 1
fi
python3 "$src/tests/scripts/help_pages.py" "$work/stage/help"
