#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over every source of ours in a build's compile database, in parallel,
# and fails, naming each finding, when it reports anything.
#   scripts/check-tidy.sh BUILD_DIR [JOBS]
#   scripts/check-tidy.sh --source FILE    one file outside the database (the check's own fixture)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
ours="^$root/(src|tools|tests|bench|fuzz)/"
report() {
  # A header's finding comes once for each source that includes it.
  local findings
  findings=$(grep -E '^[^ ].*:[0-9]+:[0-9]+: (warning|error):' "$1" | sort -u || true)
  [ -n "$findings" ] || return 0
  printf '%s\n' "$findings" | sed "s|^$root/||" >&2
  echo "check-tidy: $(printf '%s\n' "$findings" | wc -l) findings in $2 sources" >&2
  exit 1
}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
if [ "${1:-}" = --source ]; then
  clang-tidy --quiet "$root/${2:?usage: check-tidy.sh --source FILE}" -- -std=c++20 >"$out" 2>/dev/null || true
  report "$out" 1
  echo "check-tidy: $2: no findings"
  exit 0
fi
build=$(cd "${1:?usage: check-tidy.sh BUILD_DIR [JOBS]}" && pwd)
jobs=${2:-${TIDY_JOBS:-$(nproc)}}
db=$build/compile_commands.json
[ -f "$db" ] || { echo "check-tidy: no $db (configure with CMAKE_EXPORT_COMPILE_COMMANDS)" >&2; exit 1; }
# The database names generated files too (moc, resources): only our own sources are checked.
mapfile -t files < <(grep -o '"file": *"[^"]*"' "$db" | sed 's/^"file": *"//; s/"$//' | grep -E "$ours" | sort -u)
[ ${#files[@]} -gt 0 ] || { echo "check-tidy: no sources of ours in $db" >&2; exit 1; }
status=0
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 2 clang-tidy -p "$build" --quiet --header-filter="$ours" \
  >"$out" 2>/dev/null || status=$?
report "$out" ${#files[@]}
if [ "$status" -ne 0 ]; then
  cat "$out" >&2
  echo "check-tidy: clang-tidy failed" >&2
  exit 1
fi
echo "check-tidy: ${#files[@]} sources, no findings"
