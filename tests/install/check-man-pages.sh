#!/usr/bin/env bash
# Every option a tool's --help lists (and, for a tool of commands, each command's --help) appears
# in its manual page.
#   check-man-pages.sh BIN_DIR MAN_DIR TOOL...
set -euo pipefail
BIN_DIR=$1 MAN_DIR=$2
shift 2
export QT_QPA_PLATFORM=offscreen
status=0
options_of() { grep -oE '^ +(-[A-Za-z0-9], )?--?[A-Za-z0-9][A-Za-z0-9-]*' | grep -oE -- '--?[A-Za-z0-9][A-Za-z0-9-]*'; }
for tool in "$@"; do
  page="$MAN_DIR/$tool.1"
  [ -f "$page" ] || { echo "$tool: no manual page $page"; status=1; continue; }
  help=$("$BIN_DIR/$tool" --help 2>/dev/null)
  [ -n "$help" ] || { echo "$tool: --help printed nothing"; status=1; continue; }
  for command in $(sed -n "s/^  $tool \([a-z][a-z-]*\) .*/\1/p" <<<"$help" | sort -u); do
    help+=$'\n'$("$BIN_DIR/$tool" "$command" --help 2>/dev/null)
  done
  text=$(sed 's/\\-/-/g' "$page")
  for option in $(options_of <<<"$help" | sort -u); do
    if ! grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|$)" <<<"$text"; then
      echo "$tool: $option is in --help but not in $page"
      status=1
    fi
  done
done
exit $status
