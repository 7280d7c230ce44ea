#!/usr/bin/env bash
# Fails, naming file and line, on an include of ours that runs against the arrows between the
# folders of src/:   base <- route <- supportlib <- display, sound, panel <- core <- settings <- app
# A folder may include itself and the folders to the left of its arrow; display, sound and panel
# do not include each other. A quoted name without a folder is the including file's own folder.
#   scripts/check-includes.sh [SRC]   (default: the repository's src/)
set -euo pipefail
src="${1:-$(dirname "$0")/../src}"

# shellcheck source=scripts/arrows.sh
source "$(dirname "$0")/arrows.sh"

bad=0
while IFS= read -r -d '' file; do
    rel="${file#"$src"/}"
    folder="${rel%%/*}"
    if [ "$folder" = "$rel" ]; then
        continue # a file at the top of src/ (none today) belongs to no folder
    fi
    if ! may="$(allowed "$folder")"; then
        echo "$file: the folder $folder has no place in the arrows (scripts/check-includes.sh)" >&2
        bad=1
        continue
    fi
    n=0
    while IFS= read -r line; do
        n=$((n + 1))
        [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*[\"\<]([^\"\>]+)[\"\>] ]] || continue
        name="${BASH_REMATCH[1]}"
        case "$name" in
            */*) ;;
            *) continue ;; # the file's own folder
        esac
        # ../core/x.h and the like resolve against the file's folder.
        if [[ "$name" == ../* || "$name" == ./* ]]; then
            target="$(realpath -m --relative-to="$src" "$(dirname "$file")/$name")"
        else
            target="$name"
        fi
        to="${target%%/*}"
        [[ "$ours" == *" $to "* ]] || continue # Qt, GStreamer, …
        if [[ " $may " != *" $to "* ]]; then
            echo "$file:$n: $folder may not include $name (base <- route <- supportlib <- display, sound, panel <- core <- settings <- app)" >&2
            bad=1
        fi
    done <"$file"
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
exit "$bad"
