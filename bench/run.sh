#!/usr/bin/env bash
# Places 1,000 ticks over a 500-page ledger through the plug-in's click handler and saves
# incrementally, beside the floor: the same objects written straight with MuPDF. Whole processes
# are timed, start-up and exit included.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=build-release TARGETS="quillmark bench_tick_host bench_tick_floor" \
  scripts/build.sh -DCMAKE_BUILD_TYPE=Release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build-release/quillmark ledger "$work/ledger.pdf" --pages 500
python3 bench/compare.py --ledger "$work/ledger.pdf" --ticks 1000 --runs "${RUNS:-15}" \
  --host build-release/bench/bench_tick_host --floor build-release/bench/bench_tick_floor
