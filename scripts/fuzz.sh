#!/usr/bin/env bash
# Fuzzes the reading of numbers picked up from the page with libFuzzer under ASan and UBSan.
# Usage: scripts/fuzz.sh [SECONDS]   (default 120)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
missing=()
for p in clang-14 libclang-rt-14-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The plug-in links the window system; build it with the project's own compiler.
build=${BUILD_DIR:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target winsys -j"$(nproc)" >/dev/null
out=$build/fuzz
mkdir -p "$out/corpus"
printf '%s' "1,234.56" > "$out/corpus/figure"
printf '%s' "(12,500.00)" > "$out/corpus/negative"
printf '%s' "45CR" > "$out/corpus/credit"
printf '%s' '$99.999*' > "$out/corpus/currency"
mapfile -t sources < <(git ls-files 'plugin/*.cpp')
clang++-14 -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -Iplugin -Isdk/include tests/fuzz/parse_picked_number_fuzz.cpp "${sources[@]}" \
  -L"$build/winsys" -lwinsys -Wl,-rpath,"$PWD/$build/winsys" -o "$out/parse_picked_number"
"$out/parse_picked_number" -max_len=79 -max_total_time="${1:-120}" -print_final_stats=1 \
  "$out/corpus"
