#!/usr/bin/env bash
# The benchmarks, each in interleaved rounds against its floor, as Markdown tables with the
# machine's load beside each (bench/README.md keeps the last results):
#  - 1,000 and 10,000 ticks over a 500-page ledger and a save through `quillmark run`, beside
#    MuPDF alone writing the same objects (checked byte for byte first) and saving as safely;
#  - `quillmark marks` on a 2,000-page ledger with 4,000 marks saved incrementally, beside a C
#    program's scan of the same file.
# Whole processes are timed, start-up and exit included, with their CPU time and peak memory;
# callgrind counts the instructions of one more run of each. RUNS sets the rounds (15; the
# 10,000-tick and listing runs take a third of them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=build-release TARGETS="quillmark Brenmoor.api bench_tick_floor bench_marks_scan" \
  scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DQM_WERROR=ON
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The plug-in logs every start; a benchmark keeps that out of the user's own log.
export QUILLMARK_LOG="$work/Quillmark_Log.txt"
runs=${RUNS:-15}
few=$(((runs + 2) / 3))
bin=build-release/bench
pages=500

build-release/quillmark ledger "$work/ledger.pdf" --pages "$pages"
ticks() {
  local count=$2 script="$work/ticks-$2.qms"
  python3 bench/tick_script.py "$count" "$pages" >"$script"
  # The floor must write what the host writes, or it measures other work.
  cp "$work/ledger.pdf" "$work/host.pdf"
  cp "$work/ledger.pdf" "$work/floor.pdf"
  build-release/quillmark run "$work/host.pdf" "$script" >/dev/null
  "$bin/bench_tick_floor" "$work/floor.pdf" "$count"
  python3 bench/same_objects.py "$work/ledger.pdf" "$work/host.pdf" "$work/floor.pdf"
  python3 bench/compare.py --title "$1" --pdf "$work/ledger.pdf" --ticks "$count" --runs "$3" \
    --callgrind --floor "MuPDF" \
    "quillmark run=build-release/quillmark run {pdf} $script" \
    "MuPDF=$bin/bench_tick_floor {pdf} {ticks}"
}
ticks "1,000 ticks on a 500-page ledger and a save" 1000 "$runs"
ticks "10,000 ticks on a 500-page ledger and a save" 10000 "$few"

build-release/quillmark ledger "$work/listing.pdf" --pages 2000
python3 bench/tick_script.py 4000 2000 >"$work/listing.qms"
build-release/quillmark run "$work/listing.pdf" "$work/listing.qms" >/dev/null
python3 bench/compare.py --title "Listing 4,000 marks of a 2,000-page ledger saved incrementally" \
  --pdf "$work/listing.pdf" --runs "$few" --read-only --callgrind --floor "C scan" \
  "quillmark marks=build-release/quillmark marks {pdf}" \
  "C scan=$bin/bench_marks_scan {pdf}"

# `quillmark ledger` and `quillmark marks` on flat ledgers of 10,000, 20,000 and 40,000 pages:
# linear in the page count when the time per page stays flat.
python3 bench/marks_scale.py --quillmark build-release/quillmark --runs "$few"
