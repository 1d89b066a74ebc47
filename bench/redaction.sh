#!/usr/bin/env bash
# Redacts one word on each of 50 ledger pages and saves as a verified, garbage-collected copy,
# beside MuPDF's own redaction of the same words. Whole processes are timed, alternating.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=build-release TARGETS="quillmark bench_redact_host bench_redact_floor" \
  scripts/build.sh -DCMAKE_BUILD_TYPE=Release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-release/quillmark ledger "$work/ledger.pdf" --pages 50
python3 bench/compare.py --title "One word redacted on each of 50 pages, verified Save As (goal: host at most 1.5x MuPDF)" \
  --pdf "$work/ledger.pdf" --ticks 50 --runs "${RUNS:-15}" --floor MuPDF \
  "host=build-release/bench/bench_redact_host {pdf} {ticks}" \
  "MuPDF=build-release/bench/bench_redact_floor {pdf} {ticks}"
