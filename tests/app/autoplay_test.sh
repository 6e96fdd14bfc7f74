#!/usr/bin/env bash
# Lets the game play its first packaged levels by itself, headless, and checks the per-level
# report: one line per level, the first levels completed, a clean exit.
set -euo pipefail
game="$1"
levels=3
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

"$game" --headless --autoplay --levels "$levels" --fast --data-dir "$data" > "$data/stdout.txt" 2> "$data/stderr.txt" || {
  echo "zorblit exited with $?"; cat "$data/stdout.txt" "$data/stderr.txt"; tail -n 30 "$data/zorblit.log"; exit 1; }
cat "$data/stdout.txt"

lines=$(grep -c '^level [0-9]* \(complete\|failed\) score [0-9-]* rings [0-9]*/[0-9]* time [0-9.]*s$' "$data/stdout.txt" || true)
[ "$lines" -eq "$levels" ] || { echo "want $levels level lines, got $lines"; exit 1; }
for n in $(seq 1 "$levels"); do
  grep -q "^level $n complete score [1-9][0-9]* rings [1-9][0-9]*/[1-9][0-9]* " "$data/stdout.txt" || {
    echo "level $n was not completed with a score"; tail -n 40 "$data/zorblit.log"; exit 1; }
done
grep -q "^autoplay: $levels of $levels levels completed$" "$data/stdout.txt" || { echo "no summary line"; exit 1; }
if grep -q 'Start-up step failed\|Exception in ' "$data/zorblit.log"; then
  echo "errors in the log:"; grep 'Start-up step failed\|Exception in ' "$data/zorblit.log"; exit 1
fi
echo "autoplay ok"
