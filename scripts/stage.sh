#!/usr/bin/env bash
# Lays out a runnable console folder: program, report library, schema updates,
# sample files, help pages, and fresh databases where none exist yet.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$1
stage=$2
mkdir -p "$stage/help"
cp -f "$build/bin/vantrel" "$stage/"
cp -fP "$build"/bin/libReports.so* "$stage/"
cp -f "$top/resources/DBUpdates.ini" "$stage/"
for f in toftest.txt about.bmp about.txt; do
  [ -f "$top/resources/$f" ] && cp -f "$top/resources/$f" "$stage/"
done
cp -rf "$top/resources/help/." "$stage/help/"
sql=$top/resources/sql
if [ ! -f "$stage/Vantrel.mdb" ]; then
  cat "$sql/vantrel_schema.sql" "$sql/vantrel_seed.sql" | sqlite3 "$stage/Vantrel.mdb"
fi
if [ ! -f "$stage/Reports.mdb" ]; then
  cat "$sql/reports_schema.sql" "$sql/reports_seed.sql" | sqlite3 "$stage/Reports.mdb"
fi
