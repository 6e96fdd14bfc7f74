#!/usr/bin/env bash
# The default ball seen from outside, against the standalone loopback backend: two headless runs
# in one data folder. The first start grants the ball "Character" (once) and equips it; the
# second finds it equipped and owned and grants nothing, uploads the first run's grant, and the
# backend applies it once. The equipped ball is still "Character" afterwards.
#
#   default_ball_test.sh <zorblit> <test_backend>
set -euo pipefail
game="$1"
backend="$2"
work="$(mktemp -d)"
backend_pid=""
cleanup() {
  if [ -n "$backend_pid" ]; then kill "$backend_pid" 2>/dev/null || true; wait "$backend_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$1"; echo "--- backend"; cat "$work/backend.log"; tail -n 30 "$work/data/zorblit.log" 2>/dev/null; exit 1; }

mkdir -p "$work/folder" "$work/data"
"$backend" --folder "$work/folder" --ca-out "$work/ca.pem" > "$work/backend.log" 2>&1 &
backend_pid=$!
for _ in $(seq 100); do grep -q '^backend address' "$work/backend.log" && break; sleep 0.1; done
url=$(awk '/^backend address/ {print $3}' "$work/backend.log")
[ -n "$url" ] || fail "the backend did not start"
play() { "$game" --headless --autoplay --levels 1 --backend "$url" --ca-file "$work/ca.pem" --data-dir "$work/data"; }

# The equipped entries as the save store holds them.
equipped() {
  python3 - "$work/data/preferences.db" <<'PY'
import base64, gzip, json, sqlite3, sys
row = sqlite3.connect(sys.argv[1]).execute(
    "SELECT value FROM preferences WHERE key = 'BUCKET_THEME_MANAGER'").fetchone()
record = json.loads(row[0]) if row else {}
table = json.loads(gzip.decompress(base64.b64decode(record["data"]))) if record.get("compressed") else record
print(table.get("theme_save_data", ""))
PY
}
grant='granted the default ball Character'
pending() {
  python3 - "$work/data/preferences.db" <<'PY'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
print(db.execute("SELECT count(*) FROM preferences WHERE key LIKE 'transhist_transaction\_%' ESCAPE '\\'"
                 " AND key != 'transhist_transaction_id'").fetchone()[0])
PY
}

play > "$work/run1.txt" 2>&1 || fail "the first run failed"
[ "$(grep -c "$grant" "$work/run1.txt" || true)" -eq 1 ] || fail "the first start did not grant the default ball once"
[ "$(equipped)" = '{"m_currentTheme":[{"catagory":"balls","itemID":"Character"}]}' ] || fail "the first start equipped: $(equipped)"

play > "$work/run2.txt" 2>&1 || fail "the second run failed"
grep -q "$grant" "$work/run2.txt" && fail "the second start granted the default ball again"
[ "$(equipped)" = '{"m_currentTheme":[{"catagory":"balls","itemID":"Character"}]}' ] || fail "the second start left: $(equipped)"
[ "$(grep -c '^change .* base_inventory ball_character +1 applied$' "$work/backend.log" || true)" -eq 1 ] \
  || fail "the backend did not apply the grant once"
[ "$(grep -c '^change .* ball_character ' "$work/backend.log" || true)" -eq 1 ] || fail "the grant went out more than once"
[ "$(pending)" -eq 0 ] || fail "the acknowledged grant is still pending"
if grep -q 'Start-up step failed\|Exception in ' "$work/data/zorblit.log"; then
  fail "errors in the log: $(grep 'Start-up step failed\|Exception in ' "$work/data/zorblit.log")"
fi
grep '^change ' "$work/backend.log"
echo "default ball ok"
