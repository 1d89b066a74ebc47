#!/usr/bin/env bash
# The whole test suite: set-up, a normal build with its tests, then an ASan+UBSan build with its
# tests. Fails when any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# The decimal-comma tests skip without the locale; here a skip would hide a missing set-up.
if ! locale -a | grep -qix 'de_DE.utf-\?8'; then
  echo "test.sh: the locale de_DE.UTF-8 is missing; scripts/setup.sh installs it" >&2
  exit 1
fi
# Every C++ file as .clang-format lays it out.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run -Werror
BUILD_DIR=build scripts/build.sh -DQM_WERROR=ON
ctest --test-dir build --output-on-failure -j"$(nproc)"
BUILD_DIR=build-asan scripts/build.sh -DQM_SANITIZE=ON -DQM_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug -DQM_WERROR=ON
ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan_suppressions.txt:print_suppressions=0" \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)"
