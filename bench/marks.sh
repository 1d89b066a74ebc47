#!/usr/bin/env bash
# `quillmark marks` and `quillmark ledger` on 10,000, 20,000 and 40,000-page ledgers: the time
# per page stays flat when both are linear in the page count.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=build-release scripts/build.sh -DCMAKE_BUILD_TYPE=Release
python3 bench/marks_scale.py --quillmark build-release/quillmark --runs "${RUNS:-3}"
