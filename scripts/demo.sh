#!/usr/bin/env bash
# The main job: set-up, build, the sample workpaper, and the demo on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
BUILD_DIR=build scripts/build.sh
mkdir -p out
build/quillmark sample out/sample-workpaper.pdf
build/quillmark demo out/sample-workpaper.pdf
