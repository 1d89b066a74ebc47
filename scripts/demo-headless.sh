#!/usr/bin/env bash
# The headless demo: set-up, build, the sample workpaper, the bundled demo session on it (the tickmark
# palette, ticks in red and blue, a custom tick, the legend) and the marks of the marked copy.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=build scripts/build.sh
mkdir -p out
build/quillmark sample out/sample-workpaper.pdf
build/quillmark run out/sample-workpaper.pdf scripts/demo.qms -o out/sample-workpaper-marked.pdf
build/quillmark marks out/sample-workpaper-marked.pdf
