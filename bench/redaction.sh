#!/usr/bin/env bash
# Four regions redacted on each of 50 ledger pages as a user does it, `quillmark run` with a
# session that drags them, applies them and leaves the copy to `-o`, which the host verifies by
# reading it back; beside MuPDF alone and PyMuPDF's apply_redactions on the same regions, each
# saving a complete, garbage-collected copy. Whole processes are timed in interleaved rounds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=build-release TARGETS="quillmark bench_redact_floor" \
  scripts/build.sh -DCMAKE_BUILD_TYPE=Release
pages=50
# Page points from the bottom-left corner (left bottom right top), the same on every page: a
# journal reference with its description, a column of amounts, two blocks of rows.
regions=(70 716 200 731  490 620 545 700  70 400 300 450  300 150 545 250)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-release/quillmark ledger "$work/ledger.pdf" --pages "$pages"
# Drags take the page view's pixels, from the page's top-left corner, one per point at zoom 100.
height=792
{
  echo 'menu "Redact..."'
  echo 'press "Arm tool" in "Quillmark Redact"'
  for ((page = 1; page <= pages; ++page)); do
    echo "page $page"
    for ((i = 0; i < ${#regions[@]}; i += 4)); do
      echo "drag ${regions[i]} $((height - regions[i + 3])) ${regions[i + 2]} $((height - regions[i + 1]))"
    done
  done
  echo 'answer yes'
  echo 'save-as cancel'
  echo 'press "Apply redactions..." in "Quillmark Redact"'
} >"$work/redact.qms"
python3 bench/compare.py \
  --title "Four regions redacted on each of $pages pages, saved as a verified copy (goal: host at most 1.5x MuPDF)" \
  --pdf "$work/ledger.pdf" --ticks "$pages" --runs "${RUNS:-9}" --callgrind \
  --floor MuPDF --floor PyMuPDF \
  "host=build-release/quillmark run {pdf} $work/redact.qms -o {pdf}.redacted.pdf" \
  "MuPDF=build-release/bench/bench_redact_floor {pdf} {ticks} ${regions[*]}" \
  "PyMuPDF=/usr/bin/python3 bench/redact_pymupdf.py {pdf} {ticks} ${regions[*]}"
