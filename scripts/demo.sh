#!/usr/bin/env bash
# The main job: set-up, build, the sample workpaper, and the browser workbench on it. Prints the
# address to open; the page's Quit or Ctrl-C ends it. Extra arguments go to quillmark open
# (for example --port 8080).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=build TARGETS=quillmark scripts/build.sh
mkdir -p out
build/quillmark sample out/sample-workpaper.pdf
exec build/quillmark open out/sample-workpaper.pdf "$@"
