#!/usr/bin/env bash
# Fuzzes the BER decoder with libFuzzer under ASan and UBSan for about a
# minute (FUZZ_SECONDS overrides). Fails on any crash, leak, overflow,
# undefined behaviour or hang the fuzzer finds.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
seconds=${FUZZ_SECONDS:-60}

cxx=""
for candidate in clang++ clang++-14; do
  if command -v "$candidate" >/dev/null 2>&1; then cxx=$candidate; break; fi
done
if [ -z "$cxx" ]; then
  echo "clang++ is missing (scripts/deps.sh installs it)" >&2
  exit 1
fi

out="$build/fuzz"
mkdir -p "$out"
"$cxx" -std=c++20 -O1 -g -fno-omit-frame-pointer \
  -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$source/platform" \
  "$source"/platform/snmp/Ber*.cpp "$source/tests/fuzz/fuzz_ber.cpp" \
  -o "$out/fuzz_ber"

# The fuzzer adds what it finds to its corpus folder: give it a copy.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$source"/tests/fuzz/corpus/* "$corpus"/

"$out/fuzz_ber" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 -max_len=9000 \
  -print_final_stats=1 -artifact_prefix="$out/" "$corpus"
echo "fuzz_ber: no crash in ${seconds}s"
