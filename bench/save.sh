#!/usr/bin/env bash
# One save of a large ledger with a few new marks: the host's Save As (original bytes + update)
# beside the complete rewrite it replaced, and the host's Save (MuPDF writing the original bytes
# into an empty temporary) beside MuPDF appending onto a copy of the file; interleaved rounds with
# the machine's load, and the reads and seeks of each Save counted with strace.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
build=${BUILD_DIR:-build-release}
BUILD_DIR=$build TARGETS="quillmark bench_save" scripts/build.sh -DCMAKE_BUILD_TYPE=Release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/quillmark" ledger "$work/ledger.pdf" --pages "${PAGES:-5000}"
python3 bench/save_bench.py --bench "$build/bench/bench_save" --document "$work/ledger.pdf" \
  --marks "${MARKS:-5}" --runs "${RUNS:-9}"
