#!/usr/bin/env bash
# Starts the simulator from a build folder, with the bundled sample routes prepared.
set -euo pipefail
BUILD_DIR=$(cd "${1:-build}" && pwd)
SOURCE_DIR=$(cd "$(dirname "$0")/.." && pwd)
DATA_DIR="$BUILD_DIR/data/routes"
mkdir -p "$DATA_DIR"

# Fare data files from their CSV sources; announcement files in Shift-JIS as the program reads them.
for csv in "$SOURCE_DIR"/data/routes/*.csv; do
    [ -e "$csv" ] || continue
    name=$(basename "$csv" .csv)
    case "$name" in
    *tp)
        if [ ! -e "$DATA_DIR/$name.csv" ] || [ "$csv" -nt "$DATA_DIR/$name.csv" ]; then
            iconv -f UTF-8 -t CP932 "$csv" > "$DATA_DIR/$name.csv"
        fi
        ;;
    *)
        if [ ! -e "$DATA_DIR/$name.hy3" ] || [ "$csv" -nt "$DATA_DIR/$name.hy3" ]; then
            if [ -x "$BUILD_DIR/bin/ved4-hy3" ]; then
                "$BUILD_DIR/bin/ved4-hy3" build "$csv" -o "$DATA_DIR/$name.hy3"
            else
                echo "run.sh: ved4-hy3 is not built; $name.hy3 not prepared" >&2
            fi
        fi
        ;;
    esac
done

# With empty data folders in the options the program reads its routes from the current folder.
cd "$DATA_DIR"
exec "$BUILD_DIR/bin/ved4"
