#!/usr/bin/env bash
# Click-to-new-page-image latency through the workbench's HTTP API at 100% and 200%, beside the
# engine drawing the same page alone, in a Release build. CLICKS per zoom (default 200).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=build-release scripts/build.sh -DCMAKE_BUILD_TYPE=Release
QUILLMARK_LOG=$(mktemp) build-release/bench/bench_click_latency build-release/plugins "${CLICKS:-200}"
