#!/usr/bin/env bash
# Sets up, builds and starts Quillon on your display.
set -euo pipefail
cd "$(dirname "$0")"
./tools/setup.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)"
if [ ! -x "$BUILD_DIR/quillon" ]; then
  echo "Everything is built, but the Quillon program itself is not there yet."
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found. To run Quillon without one, use:"
  echo "  xvfb-run -a $BUILD_DIR/quillon"
  exit 1
fi
exec "$BUILD_DIR/quillon" "$@"
