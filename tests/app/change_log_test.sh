#!/usr/bin/env bash
# The change log seen from outside, against the standalone loopback backend: the game uploads its
# pending changes and the backend applies each once; killed after the backend applied an upload
# but before the game heard so, the next start sends the same changes again and the backend
# applies none of them twice; the log is then empty.
#
#   change_log_test.sh <zorblit> <test_backend>
#
# The first start makes one change of its own, the grant of the default ball, which waits in the
# log while the backend creates the player; the script writes three more pending changes after it,
# as a run that earned them leaves them. So that the runs make no other change of their own,
# every packaged mission is stored as completed before the first start (a completed mission pays
# its skin).
set -euo pipefail
game="$1"
backend="$2"
work="$(mktemp -d)"
backend_pid=""
game_pid=""
cleanup() {
  for pid in "$game_pid" "$backend_pid"; do
    if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$1"; echo "--- backend"; cat "$work/backend.log"; tail -n 30 "$work/data/zorblit.log" 2>/dev/null; exit 1; }

mkdir -p "$work/folder" "$work/data"
# The quests bucket as a plain table: "questComplete" + unique id of every packaged mission.
python3 - "$work/data/preferences.db" "$(dirname "$0")/../../content/documents/quests.json" <<'EOF'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute("CREATE TABLE IF NOT EXISTS preferences(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)")
completed = {"questComplete" + quest["unique_id"]: 1 for quest in json.load(open(sys.argv[2]))}
db.execute("INSERT OR REPLACE INTO preferences(key, kind, value) VALUES ('BUCKET_QUESTS', 'string', ?)",
           (json.dumps(completed),))
db.commit()
EOF
"$backend" --folder "$work/folder" --ca-out "$work/ca.pem" --hold-upload-replies 1 > "$work/backend.log" 2>&1 &
backend_pid=$!
for _ in $(seq 100); do grep -q '^backend address' "$work/backend.log" && break; sleep 0.1; done
url=$(awk '/^backend address/ {print $3}' "$work/backend.log")
[ -n "$url" ] || fail "the backend did not start"
play() { "$game" --headless --autoplay --levels 2 --backend "$url" --ca-file "$work/ca.pem" --data-dir "$work/data" "$@"; }
db="$work/data/preferences.db"

# The stored change log: "<key> <value>" lines.
change_log() {
  python3 - "$db" <<'EOF'
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for key, value in db.execute("SELECT key, value FROM preferences WHERE key LIKE 'transhist%' ORDER BY key"):
    print(key, value)
EOF
}

# 1. The first start: the backend creates the player; the default ball's grant is pending.
play --fast > "$work/run1.txt" 2>&1 || fail "the first run failed"
# The backend writes the calls it saw every tenth of a second: give it a moment to catch up.
for _ in $(seq 50); do grep -q '^POST users$' "$work/backend.log" && break; sleep 0.1; done
grep -q '^POST users$' "$work/backend.log" || fail "no player was created; the first run printed:" "$work/run1.txt"
own=$(change_log | grep -c '^transhist_transaction_[0-9]' || true)
[ "$own" -eq 1 ] && grep -q '"objectKey":"ball_character"' <<< "$(change_log)" || fail "the first start did not log the default ball's grant"
total=$((own + 3))

# 2. Three pending changes at the log's next indexes.
python3 - "$db" <<'EOF'
import json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
row = db.execute("SELECT value FROM preferences WHERE key = 'transhist_transaction_id'").fetchone()
first = int(row[0]) if row else 1
changes = [(50, "quest reward", 0, "coin"), (1, "", 1, "ball_red"), (-20, "revive", 0, "coin")]
for offset, (amount, description, kind, key) in enumerate(changes):
    index = first + offset
    record = {"mutationIndex": index, "amount": amount, "type": "transaction", "description": description,
              "objectType": kind, "objectKey": key}
    db.execute("INSERT OR REPLACE INTO preferences(key, kind, value) VALUES (?, 'string', ?)",
               ("transhist_transaction_%d" % index, json.dumps(record, separators=(", ", ":"))))
db.execute("INSERT OR REPLACE INTO preferences(key, kind, value) VALUES ('transhist_transaction_id', 'int', ?)",
           (first + len(changes),))
db.commit()
print(first)
EOF
[ "$(change_log | grep -c '^transhist_transaction_[0-9]')" -eq "$total" ] || fail "the changes were not written"

# 3. The second start uploads them; the backend applies them and holds its reply; the game is
#    killed before it hears.
play > "$work/run2.txt" 2>&1 &
game_pid=$!
for _ in $(seq 200); do [ "$(grep -c ' applied$' "$work/backend.log" || true)" -ge "$total" ] && break; sleep 0.1; done
[ "$(grep -c ' applied$' "$work/backend.log" || true)" -eq "$total" ] || fail "the backend did not apply $total changes"
kill -KILL "$game_pid"
wait "$game_pid" 2>/dev/null || true
game_pid=""
[ "$(change_log | grep -c '^transhist_transaction_[0-9]')" -eq "$total" ] || fail "the killed run lost its pending changes"

# 4. The third start sends the same changes again; none is applied twice and the log empties.
play > "$work/run3.txt" 2>&1 || fail "the third run failed"
[ "$(grep -c ' already applied$' "$work/backend.log" || true)" -eq "$total" ] || fail "the changes did not go out once more"
[ "$(grep -c ' applied$' "$work/backend.log" | head -1)" -eq $((2 * total)) ] || fail "unexpected changes were uploaded"
for index in $(awk '/^change / && / applied$/ && !/already/ {print $3}' "$work/backend.log"); do
  [ "$(grep -c "^change [^ ]* $index .* applied$" "$work/backend.log")" -eq 2 ] || fail "change $index was not sent twice"
  [ "$(grep "^change [^ ]* $index " "$work/backend.log" | grep -vc 'already applied$')" -eq 1 ] || fail "change $index was applied twice"
done
# The acknowledged changes are gone; a mission the run completed may have logged a reward of its
# own after them, which waits for the next upload.
for index in $(seq 1 "$total"); do
  ! grep -q "^transhist_transaction_$index " <<< "$(change_log)" || fail "the acknowledged change $index is still stored"
done
grep -q 'bad signature' "$work/backend.log" && fail "a call was not signed right"
grep '^change ' "$work/backend.log"
echo "change log ok"
