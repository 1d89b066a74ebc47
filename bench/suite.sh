#!/usr/bin/env bash
# How long `scripts/test.sh` takes on a clean clone, for one or more commits: each run clones the
# commit afresh into a folder of its own and builds it with no compiler cache, the commits taking
# turns round by round (forward, then backward) so that whatever else the machine does falls on
# all of them alike. Prints each run's wall time, its phases and the machine's load.
#   bench/suite.sh [-r ROUNDS] LABEL=COMMIT...    e.g. bench/suite.sh before=c7023d3 after=HEAD
# Logs (one line per output line, prefixed with the second it was printed) stay in $SUITE_DIR
# (default /tmp/quillmark-suite).
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
rounds=2
if [ "${1:-}" = -r ]; then rounds=${2:-}; shift 2 || shift; fi
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "suite.sh: -r takes a whole number of rounds" >&2; exit 2; }
[ $# -ge 1 ] || { echo "usage: bench/suite.sh [-r ROUNDS] LABEL=COMMIT..." >&2; exit 2; }
work=${SUITE_DIR:-/tmp/quillmark-suite}
mkdir -p "$work"

# From the run's start (second $2) to the first ctest, the first ctest's own total, from its end
# to the second ctest, and the second ctest's total.
phases() {
  awk -v t0="$2" '
    /^[0-9]+ Test project/ { start[++s] = $1 }
    /Total Test time/ { end[++e] = $1; total[e] = $(NF - 1) }
    END { printf "%d %s %d %s", start[1] - t0, total[1], start[2] - end[1], total[2] }
  ' "$1"
}

run_one() {
  local round=$1 label=$2 commit=$3
  local dir=$work/$label log=$work/$label.round$round.log
  rm -rf "$dir"
  if ! git clone -q "$repo" "$dir" || ! git -C "$dir" checkout -q "$commit"; then
    echo "suite.sh: could not check out $commit into $dir" >&2
    return 1
  fi
  local load_before rc t0 wall build1 test1 build2 test2
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  t0=$(date +%s)
  (cd "$dir" && env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER CCACHE_DISABLE=1 \
    scripts/test.sh) 2>&1 | while IFS= read -r line; do printf '%(%s)T %s\n' -1 "$line"; done >"$log"
  rc=${PIPESTATUS[0]}
  wall=$(($(date +%s) - t0))
  read -r build1 test1 build2 test2 < <(phases "$log" "$t0")
  printf '| %s | %s | %s | %s s | %s s | %s s | %s s | %s s | %s-%s |\n' "$label" "$round" \
    "$([ "$rc" = 0 ] && echo passed || echo "failed ($rc)")" "$wall" "$build1" "$test1" "$build2" \
    "$test2" "$load_before" "$(cut -d' ' -f1 /proc/loadavg)"
}

pairs=("$@")
# A label names a folder under $work that each run empties first: a plain name, nothing else.
for pair in "${pairs[@]}"; do
  label=${pair%%=*} commit=${pair#*=}
  if [[ "$pair" != *=* || ! "$label" =~ ^[A-Za-z0-9_.-]+$ || "$label" == . || "$label" == .. ]]; then
    echo "suite.sh: \"$pair\" is not LABEL=COMMIT with a label of letters, digits, . _ -" >&2
    exit 2
  fi
  if ! git -C "$repo" rev-parse -q --verify "$commit^{commit}" >/dev/null; then
    echo "suite.sh: no commit \"$commit\" in $repo" >&2
    exit 2
  fi
done
echo "| commit | round | suite | wall | set-up + build | ctest | sanitizer build | ctest | load (1 min) |"
echo "|---|---|---|---|---|---|---|---|---|"
for ((round = 1; round <= rounds; round++)); do
  order=("${pairs[@]}")
  if ((round % 2 == 0)); then
    order=()
    for ((i = ${#pairs[@]} - 1; i >= 0; i--)); do order+=("${pairs[i]}"); done
  fi
  for pair in "${order[@]}"; do
    run_one "$round" "${pair%%=*}" "${pair#*=}"
  done
done
echo "$(nproc) cores"
