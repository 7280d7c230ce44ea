#!/usr/bin/env bash
# Starts the simulator from a build folder. The build prepares the sample routes in
# <build>/data/routes; with empty data folders in the options the program reads its routes from
# the current folder, so it starts there.
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
DATA_DIR="$BUILD_DIR/data/routes"
mkdir -p "$DATA_DIR"
cd "$DATA_DIR"
exec "$BUILD_DIR/bin/ved4"
