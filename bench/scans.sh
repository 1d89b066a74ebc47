#!/usr/bin/env bash
# Scanned pages: how well a ledger page scanned at 200 dpi grey with speckle and a 0.5 degree skew
# reads; the time to read it (`quillmark words`, a whole process) beside the tesseract command on
# the same image and settings, interleaved, with callgrind's instruction counts; and the clicks
# (bench_scan_clicks: the first click beside the reading alone, clicks on the read page beside
# clicks on the text page). BUILD_DIR names a build to use as it is (NO_BUILD=1 skips building).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build-release}
if [ -z "${NO_BUILD:-}" ]; then
  scripts/setup.sh
  BUILD_DIR=$build TARGETS="quillmark Brenmoor.api bench_scan_clicks" \
    scripts/build.sh -DCMAKE_BUILD_TYPE=Release -DQM_WERROR=ON
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export QUILLMARK_LOG="$work/Quillmark_Log.txt"
"$build/bench/bench_scan_clicks" make "$work"
dpi=$(cat "$work/dpi")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
python3 bench/scan_accuracy.py "$build/quillmark" "$work/ledger.pdf" "$work/scan.pdf"

# The floor reads the very image the host hands Tesseract, at its dpi, with the host's settings
# (LSTM only, one uniform block), and writes its words with their boxes and confidences.
floor="tesseract $work/page.pgm stdout --dpi $dpi -l eng --oem 1 --psm 6 tsv"
python3 bench/compare.py --read-only --runs "${RUNS:-9}" --floor tesseract \
  --title "Reading one scanned ledger page (goal: host at most 1.1x the tesseract command)" \
  --pdf "$work/scan.pdf" "host=$build/quillmark words {pdf}" "tesseract=$floor"
echo "instructions (callgrind), load average $(cut -d' ' -f1-3 /proc/loadavg):"
for variant in "host:$build/quillmark words $work/scan.pdf" "tesseract:$floor"; do
  count=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null ${variant#*:} 2>&1 >/dev/null |
    sed -n 's/.*Collected : //p')
  echo "  ${variant%%:*}: $count"
done
"$build/bench/bench_scan_clicks" --benchmark_enable_random_interleaving=true \
  --benchmark_repetitions="${REPS:-3}" --benchmark_report_aggregates_only=true
