#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test under CTest.
#   ./test.sh [ctest arguments]             the normal build and run
#   ./test.sh --sanitize [ctest arguments]  the tests built with AddressSanitizer
#                                           and UBSan in a build folder of its own
# VANTREL_WERROR=ON (as .ci/run sets it) turns compiler warnings into errors.
set -euo pipefail
top=$(cd "$(dirname "$0")" && pwd)
sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
  sanitize=1
  shift
fi
"$top/scripts/deps.sh"
werror=-DVANTREL_WERROR=${VANTREL_WERROR:-OFF}
if [ $sanitize -eq 1 ]; then
  build=${VANTREL_SANITIZE_BUILD_DIR:-${VANTREL_BUILD_DIR:-$top/build}-sanitize}
  VANTREL_BUILD_DIR=$build "$top/scripts/build.sh" -DVANTREL_SANITIZE=ON -DVANTREL_BUILD_BENCH=OFF "$werror"
  # Leaks of Qt's own D-Bus thread are suppressed by name; nothing of ours is.
  export ASAN_OPTIONS="detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=0:abort_on_error=0"
  export LSAN_OPTIONS="suppressions=$top/scripts/sanitize/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
else
  "$top/scripts/build.sh" "$werror"
  build=${VANTREL_BUILD_DIR:-$top/build}
fi

. "$top/scripts/private-env.sh"

cd "$build"
ctest --output-on-failure -j"${VANTREL_JOBS:-$(nproc)}" "$@"
