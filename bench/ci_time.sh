#!/usr/bin/env bash
# The whole of .ci/run as CI meets it: a fresh clone of the committed tree,
# a cold build (no compiler cache), every label, on 2 cores. Goal: under 40
# minutes. Prints the time of each stage, each label's and each test's time
# (slowest first), the fuzz executions per target from the run's own
# output, and the total. The run's whole output is kept in ci.log beside
# the build (or in the folder given).
#   bench/ci_time.sh [LOG_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
logs=$(realpath "${1:-build}")
mkdir -p "$logs"
work=$(mktemp -d /tmp/pellago-ci-time.XXXXXX)
trap 'rm -rf "$work"' EXIT
git clone -q . "$work/repo"
cd "$work/repo"
unset CMAKE_CXX_COMPILER_LAUNCHER
start=$(date +%s)
status=0
taskset -c 0,1 .ci/run >"$logs/ci.log" 2>&1 || status=$?
seconds=$(($(date +%s) - start))
echo "stages:"
awk '/^== stage / { if (name) printf "  %-16s %4d s\n", name, $4 - at; name = $3; at = $4 }' "$logs/ci.log"
echo "labels (default stage, then sanitizer stage):"
awk '/^Label Time Summary:/ { on = 1; next } on && /=/ { printf "  %s\n", $0; next } on { on = 0 }' "$logs/ci.log" |
  sed 's/  */ /g; s/^ /  /'
echo "tests, slowest first:"
grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: ' "$logs/ci.log" |
  sed -E 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) [.* ]+([A-Za-z*]+[^0-9]*) +([0-9.]+) sec$/\3 \1 \2/' |
  sort -rn | awk '{ printf "  %8.1f s  %-40s %s\n", $1, $2, $3 }'
grep -E 'tests passed|Total Test time' "$logs/ci.log" || true
# ctest keeps a passing test's output only in its log
grep -h 'executions in' build-sanitize/Testing/Temporary/LastTest*.log 2>/dev/null || true
printf '.ci/run on 2 cores: %d min %02d s (exit %d; goal under 40 min)\n' $((seconds / 60)) $((seconds % 60)) "$status"
exit "$status"
