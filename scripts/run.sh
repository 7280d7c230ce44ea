#!/usr/bin/env bash
# Starts the simulator from a build folder.
set -euo pipefail
BUILD_DIR=${1:-build}
exec "$BUILD_DIR/bin/ved4"
