#!/usr/bin/env bash
# Starting the console while one runs hands over to the running console: the
# second process ends at once with exit code 0 and the first keeps running.
set -euo pipefail
build=$1
src=$2

work=$(mktemp -d)
first_pid=""
cleanup() {
  if [ -n "$first_pid" ]; then
    kill "$first_pid" 2>/dev/null || true
    wait "$first_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

stage=$work/stage
mkdir -p "$stage" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
export QT_QPA_PLATFORM=offscreen
export VANTREL_SETTINGS=$work/Vantrel.ini
trap_port=$(python3 -c 'import socket; s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[Network]\nTrapPort=%s\n' "$trap_port" > "$VANTREL_SETTINGS"

cp "$build/bin/vantrel" "$stage/"
cp -P "$build"/bin/libReports.so* "$stage/"
cp "$src/resources/DBUpdates.ini" "$stage/"
cat "$src/resources/sql/vantrel_schema.sql" "$src/resources/sql/vantrel_seed.sql" | sqlite3 "$stage/Vantrel.mdb"
cat "$src/resources/sql/reports_schema.sql" "$src/resources/sql/reports_seed.sql" | sqlite3 "$stage/Reports.mdb"

cd "$stage"
./vantrel > "$work/first.log" 2>&1 &
first_pid=$!

socket=$XDG_RUNTIME_DIR/TarvethVantrel-$(id -u)
for _ in $(seq 1 400); do
  [ -S "$socket" ] && break
  if ! kill -0 "$first_pid" 2>/dev/null; then
    echo "first start ended early:"; cat "$work/first.log"; exit 1
  fi
  sleep 0.05
done
[ -S "$socket" ] || { echo "first start never took the single-instance socket"; exit 1; }

set +e
timeout 30 ./vantrel > "$work/second.log" 2>&1
rc=$?
set -e
if [ "$rc" -ne 0 ]; then
  echo "second start ended with $rc, expected 0:"; cat "$work/second.log"; exit 1
fi
if ! kill -0 "$first_pid" 2>/dev/null; then
  echo "the first start did not survive the hand-over:"; cat "$work/first.log"; exit 1
fi
echo "second start handed over and ended with 0"
