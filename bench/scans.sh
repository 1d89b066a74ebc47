#!/usr/bin/env bash
# Scanned pages: how well ledger pages and real statements scanned at 200 dpi grey with speckle and
# a 0.5 degree skew read; the time to read one (`quillmark words`, a whole process) beside the
# tesseract command on the same image and settings, interleaved, with callgrind's instruction counts; and the clicks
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
# Beside the ledger's three pages, real statements nobody here wrote, scanned the same way:
# REAL_PAGES lists PDF PAGE pairs; by default two pages of the register reports in Ledger's manual
# (Debian's ledger package; without it, the ledger's pages alone).
manual=/usr/share/doc/ledger/ledger3.pdf
real_pages=${REAL_PAGES-$([ -f "$manual" ] && echo "$manual 13 $manual 4")}
[ -n "$real_pages" ] || echo "no real statement pages: apt-get install ledger, or set REAL_PAGES"
# shellcheck disable=SC2086  # PDF PAGE pairs, split on blanks
"$build/bench/bench_scan_clicks" make "$work" $real_pages
dpi=$(cat "$work/dpi")
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
pairs=()
for page in 1 2 3; do
  pairs+=("ledger p$page" "$work/ledger.pdf" "$page" "$work/scan.pdf" "$page")
done
read -ra real <<<"$real_pages"
for ((i = 0; i < ${#real[@]}; i += 2)); do
  pairs+=("$(basename "${real[i]}") p${real[i + 1]}" "${real[i]}" "${real[i + 1]}" \
    "$work/real-$((i / 2 + 1)).pdf" 1)
done
python3 bench/scan_accuracy.py "$build/quillmark" "${pairs[@]}"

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
