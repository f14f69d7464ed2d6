#!/usr/bin/env bash
# The digests tool, built with the game, plays its table of seeded matches to the golden
# digests: a change to the rules that moves a single bit of any match shows here. After a
# change of the rules made on purpose (with a new rules version), write the table anew:
#   build/match_digests > tools/match_digests/golden.txt
set -uo pipefail
: "${TANDRIX_SOURCE_DIR:?set by ctest: the source folder}"
: "${TANDRIX_MATCH_DIGESTS:?set by ctest: the digests tool}"
golden="$TANDRIX_SOURCE_DIR/tools/match_digests/golden.txt"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"$TANDRIX_MATCH_DIGESTS" >"$out" || { echo "match_digests: the tool failed" >&2; exit 1; }
if ! diff -u "$golden" "$out" >&2; then
  echo "match_digests: this build steps the table's matches otherwise than $golden" >&2
  exit 1
fi
echo "match_digests: $(grep -c '^round=' "$out") rounds as in the golden table"
