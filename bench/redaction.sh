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
python3 bench/compare.py --ledger "$work/ledger.pdf" --ticks 50 --runs "${RUNS:-15}" --goal 1.5 \
  --host build-release/bench/bench_redact_host --floor build-release/bench/bench_redact_floor
