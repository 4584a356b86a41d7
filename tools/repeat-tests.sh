#!/usr/bin/env bash
# Runs the built test suite many times in a row, as CI runs it, and counts
# the runs that failed: a check of a change for tests that fail by chance.
#
#   tools/repeat-tests.sh [-n runs] [-b build-dir] [-c cpu-list] [-R regex]
#
# -c pins every test (and what it starts) to the given CPUs, e.g. -c 0,1 for
# a two-core machine. The log of each failed run is kept and named at the end.
set -uo pipefail
cd "$(dirname "$0")/.."

runs=30
build=build
cpus=
regex=
while getopts "n:b:c:R:" opt; do
  case $opt in
    n) runs=$OPTARG ;;
    b) build=$OPTARG ;;
    c) cpus=$OPTARG ;;
    R) regex=$OPTARG ;;
    *) echo "usage: $0 [-n runs] [-b build-dir] [-c cpu-list] [-R regex]" >&2; exit 2 ;;
  esac
done

if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "$build is not a built test tree; run ./test.sh first" >&2
  exit 2
fi

jobs=$(nproc)
pin=()
if [ -n "$cpus" ]; then
  pin=(taskset -c "$cpus")
  jobs=$("${pin[@]}" nproc)
fi
select=()
[ -n "$regex" ] && select=(-R "$regex")

logs=$(mktemp -d /tmp/quillon-repeat-XXXXXX)
failed=0
for ((i = 1; i <= runs; i++)); do
  log="$logs/run-$i.log"
  start=$(date +%s)
  if "${pin[@]}" ctest --test-dir "$build" --output-on-failure -j "$jobs" "${select[@]}" >"$log" 2>&1; then
    echo "run $i/$runs: passed ($(( $(date +%s) - start )) s)"
    rm -f "$log"
  else
    failed=$((failed + 1))
    echo "run $i/$runs: FAILED ($(( $(date +%s) - start )) s): $(grep -E '^\s+[0-9]+ - ' "$log" | sed 's/ (.*//' | tr -s ' ' | tr '\n' ' ')"
  fi
done

echo "$((runs - failed)) of $runs runs passed${cpus:+ on CPUs $cpus}"
if [ "$failed" -ne 0 ]; then
  echo "logs of the failed runs: $logs"
  exit 1
fi
rmdir "$logs"
