#!/usr/bin/env bash
# Sets up, builds and runs every test. Extra arguments go to cmake's
# configure step, e.g. ./test.sh -DQUILLON_SANITIZE=ON; QUILLON_CTEST_ARGS
# goes to ctest, e.g. QUILLON_CTEST_ARGS="-R ^app\." to run some.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja "$@"
cmake --build "$BUILD_DIR" -j "$(nproc)"
# shellcheck disable=SC2086  # several arguments in one variable
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$(nproc)" ${QUILLON_CTEST_ARGS:-}
