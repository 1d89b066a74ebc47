#!/usr/bin/env bash
# What a person waits for in the workbench, beside MuPDF alone, in a Release build: a click at
# 100% and 200%, a page turned to, and a 2,000-page ledger opened (bench/click_latency.cpp).
# The client keeps its connection and sends without delay, as a browser does, and says with each
# gesture what its canvas shows, so that the answer brings the tiles it lacks.
# ROUNDS per case (default 200; opening takes a tenth). Then callgrind counts the instructions of
# each case, as the difference between a run of COUNTED rounds (default 10) and one of twice as
# many, so that what every run does once (writing the files, starting) drops out: the host's UI
# thread (the gesture, the drawing, the tiles, the state), the new workbench's start and the
# answer's packing on the server's side, the page's decoding of the tiles, and the floor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=build-release TARGETS="bench_click_latency Brenmoor.api" \
  scripts/build.sh -DCMAKE_BUILD_TYPE=Release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUILLMARK_LOG="$work/Quillmark_Log.txt"
bench=build-release/bench/bench_click_latency
"$bench" build-release/plugins "${ROUNDS:-200}"

counted=${COUNTED:-10}
echo
echo "Instructions (callgrind; per round, from runs of $counted and $((2 * counted)) rounds):"
for case in click100 click200 page open; do
  # Opening runs a tenth of the rounds (at least 3).
  few=$counted
  [ "$case" = open ] && few=$((30 * counted / 10))
  for rounds in "$few" $((2 * few)); do
    valgrind --tool=callgrind --callgrind-out-file="$work/$case.$rounds" \
      --toggle-collect='viewer::UiThread::*' --toggle-collect='workbench::packTiles*' \
      --toggle-collect='workbench::Workbench::Workbench*' --toggle-collect=decodeTiles \
      --toggle-collect=floorDrawAndEncode --toggle-collect=floorOpenAndDraw \
      "$bench" build-release/plugins "$rounds" "$case" >/dev/null 2>&1
    callgrind_annotate --inclusive=yes "$work/$case.$rounds" >"$work/$case.$rounds.txt" 2>/dev/null
  done
  python3 - "$case" "$few" "$work/$case.$few.txt" "$work/$case.$((2 * few)).txt" <<'PY'
import re, sys
case, rounds, runs = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
parts = [("host UI thread", r"viewer::UiThread::loop\(\)"),
         ("host: new workbench", r"workbench::Workbench::Workbench\("),
         ("host: packing tiles", r"workbench::packTiles(\[abi:cxx11\])?\("),
         ("page: decoding tiles", r"decodeTiles "),
         ("floor", r"floor(DrawAndEncode|OpenAndDraw) ")]
def totals(path):
    found = {}
    for line in open(path):
        m = re.match(r"\s*([\d,]+) \([^)]*\)\s+\S*?:(.*)", line)
        if not m:
            continue
        for key, pattern in parts:
            if re.match(pattern, m.group(2)):
                found[key] = found.get(key, 0) + int(m.group(1).replace(",", ""))
    return found
few, many = totals(runs[0]), totals(runs[1])
per = lambda n: max(n // 10, 3) if case == "open" else n
extra = per(2 * rounds) - per(rounds)
print(f"  {case}: " + ", ".join(
    f"{key} {(many.get(key, 0) - few.get(key, 0)) / extra / 1e6:.1f} M" for key, _ in parts
    if key in many))
PY
done
