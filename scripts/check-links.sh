#!/usr/bin/env bash
# Fails, naming the object and the symbol, where the library of a folder of src/ refers to a symbol
# defined in the library of a folder it may not call: the arrows of scripts/arrows.sh, as
# the linker sees them (a bare declaration or a call through a header of its own hides from the
# include check, not from this one).
#   scripts/check-links.sh FOLDER=ARCHIVE...   (for example core=build/src/libved4_core.a)
set -euo pipefail
export LC_ALL=C

# shellcheck source=scripts/arrows.sh
source "$(dirname "$0")/arrows.sh"

if [ $# -lt 2 ]; then
    echo "usage: $0 FOLDER=ARCHIVE FOLDER=ARCHIVE..." >&2
    exit 2
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

folders=()
for arg in "$@"; do
    folder="${arg%%=*}"
    archive="${arg#*=}"
    if ! allowed "$folder" >/dev/null; then
        echo "$folder: no such folder in the arrows" >&2
        exit 2
    fi
    folders+=("$folder")
    echo "$archive" >"$tmp/$folder.archive"
    # Global definitions (code, data, weak and vague linkage); local ones cannot be referred to.
    nm -P -A --defined-only "$archive" | awk '$3 ~ /^[TDBRVWu]$/ { print $2 }' | sort -u >"$tmp/$folder.defined"
    if [ ! -s "$tmp/$folder.defined" ]; then
        echo "$archive: defines nothing (not an archive of ours?)" >&2
        exit 2
    fi
    # Undefined references, with the object that makes each: "symbol object".
    nm -P -A -u "$archive" | awk '{ obj = $1; sub(/:$/, "", obj); sub(/^.*\[/, "", obj); sub(/\]$/, "", obj); print $2, obj }' |
        sort -u >"$tmp/$folder.undefined"
done

bad=0
for folder in "${folders[@]}"; do
    may=" $(allowed "$folder") "
    # What the folder's own objects or the folders it may call define is no upward reference.
    cat "$tmp/$folder.defined" >"$tmp/ok"
    for other in "${folders[@]}"; do
        [[ "$may" == *" $other "* ]] && cat "$tmp/$other.defined" >>"$tmp/ok"
    done
    sort -u -o "$tmp/ok" "$tmp/ok"
    join -v 1 "$tmp/$folder.undefined" "$tmp/ok" >"$tmp/open" || true
    for other in "${folders[@]}"; do
        [[ "$may" == *" $other "* ]] && continue
        join "$tmp/open" "$tmp/$other.defined" >"$tmp/up" || true
        while read -r symbol object; do
            echo "$(cat "$tmp/$folder.archive")($object): $folder refers to $(c++filt "$symbol"), defined in $other ($(cat "$tmp/$other.archive"))" >&2
            bad=1
        done <"$tmp/up"
    done
done
exit "$bad"
