#!/usr/bin/env bash
# The benchmarks, each in interleaved rounds against its floor, as Markdown tables with the
# machine's load beside each (bench/README.md keeps the last results):
#  - 1,000 ticks over a 500-page ledger through the plug-in's click handler and the host's save,
#    beside MuPDF alone writing the same objects and saving in place, MuPDF alone saving safely as
#    the host does, and PyMuPDF doing both;
#  - the same with 10,000 ticks, peak memory included;
#  - `quillmark marks` on a 2,000-page ledger with 4,000 marks saved incrementally, beside a C
#    program's scan of the same file.
# Whole processes are timed, start-up and exit included. RUNS sets the rounds (15; the 10,000-tick
# and listing runs take a third of them).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=build-release TARGETS="quillmark bench_tick_host bench_tick_floor bench_marks_scan" \
  scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DQM_WERROR=ON
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The plug-in logs every start; a benchmark keeps that out of the user's own log.
export QUILLMARK_LOG="$work/Quillmark_Log.txt"
runs=${RUNS:-15}
few=$(((runs + 2) / 3))
bin=build-release/bench
pymupdf="/usr/bin/python3 bench/tick_pymupdf.py"

build-release/quillmark ledger "$work/ledger.pdf" --pages 500
ticks() {
  python3 bench/compare.py --title "$1" --pdf "$work/ledger.pdf" --ticks "$2" --runs "$3" \
    --floor "MuPDF in place" --floor "MuPDF safe" \
    "host=$bin/bench_tick_host {pdf} {ticks}" \
    "MuPDF in place=$bin/bench_tick_floor {pdf} {ticks} in-place" \
    "MuPDF safe=$bin/bench_tick_floor {pdf} {ticks} safe" \
    "PyMuPDF in place=$pymupdf {pdf} {ticks} in-place" \
    "PyMuPDF safe=$pymupdf {pdf} {ticks} safe"
}
ticks "1,000 ticks on a 500-page ledger, saved incrementally" 1000 "$runs"
ticks "10,000 ticks on a 500-page ledger, saved incrementally" 10000 "$few"

build-release/quillmark ledger "$work/listing.pdf" --pages 2000
$bin/bench_tick_host "$work/listing.pdf" 4000
python3 bench/compare.py --title "Listing 4,000 marks of a 2,000-page ledger saved incrementally" \
  --pdf "$work/listing.pdf" --runs "$few" --read-only --floor "C scan" \
  "quillmark marks=build-release/quillmark marks {pdf}" \
  "C scan=$bin/bench_marks_scan {pdf}"

# `quillmark ledger` and `quillmark marks` on flat ledgers of 10,000, 20,000 and 40,000 pages:
# linear in the page count when the time per page stays flat.
python3 bench/marks_scale.py --quillmark build-release/quillmark --runs "$few"
