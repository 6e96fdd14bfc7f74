#!/usr/bin/env bash
# The packaged missions seen from outside: ten levels played by themselves headless complete
# missions, each paying its skin once through the change log; a second run keeps them
# completed and pays nothing again.
#
#   missions_test.sh <zorblit> <source folder>
set -euo pipefail
game="$1"
source_dir="$2"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT
fail() { echo "$1"; tail -n 30 "$data/zorblit.log" 2>/dev/null; exit 1; }

play() { "$game" --headless --autoplay --levels "$1" --fast --data-dir "$data" > "$data/stdout.txt" 2>&1 || fail "zorblit exited with $?"; }

# "<key> <objectKey> <amount>" per pending change, and the stored quest flags that are set.
state() {
  python3 - "$data/preferences.db" <<'PY'
import base64, gzip, json, sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for key, value in db.execute("SELECT key, value FROM preferences WHERE key LIKE 'transhist_transaction_%' ORDER BY key"):
    if key[len("transhist_transaction_"):].isdigit():
        record = json.loads(value)
        print("change", record["objectKey"], record["amount"])
row = db.execute("SELECT value FROM preferences WHERE key = 'BUCKET_QUESTS'").fetchone()
if row:
    bucket = json.loads(row[0])
    data = bucket["data"]
    table = json.loads(gzip.decompress(base64.b64decode(data)).decode()) if bucket.get("compressed") else json.loads(data)
    for key, value in sorted(table.items()):
        if key.startswith("questComplete") and value == 1:
            print("completed", key[len("questComplete"):])
PY
}

# The item each packaged mission pays: "<unique id> <item code>".
rewards() {
  python3 - "$source_dir/content/documents/quests.json" <<'PY'
import json, sys
for quest in json.load(open(sys.argv[1])):
    for reward in quest.get("rewards") or []:
        print(quest["unique_id"], reward["resource_code"])
PY
}

play 10
grep -q "^autoplay: 10 of 10 levels completed$" "$data/stdout.txt" || fail "the ten levels were not played"
state > "$data/state1.txt"
completed=$(grep -c '^completed ' "$data/state1.txt" || true)
[ "$completed" -ge 1 ] || fail "no mission was completed in ten levels"
paid=0
while read -r mission item; do
  grants=$(grep -c "^change $item 1$" "$data/state1.txt" || true)
  if grep -q "^completed $mission$" "$data/state1.txt"; then
    [ "$grants" -eq 1 ] || fail "mission $mission is completed but its skin $item was granted $grants times"
    paid=$((paid + 1))
  else
    [ "$grants" -eq 0 ] || fail "mission $mission is not completed but its skin $item was granted"
  fi
done < <(rewards)
[ "$paid" -ge 1 ] || fail "no mission that pays a skin was completed"

# A second run: the completed missions stay completed and pay nothing more.
play 1
state > "$data/state2.txt"
for mission in $(awk '/^completed / {print $2}' "$data/state1.txt"); do
  grep -q "^completed $mission$" "$data/state2.txt" || fail "mission $mission was completed, then no longer"
done
while read -r mission item; do
  grants=$(grep -c "^change $item 1$" "$data/state2.txt" || true)
  [ "$grants" -le 1 ] || fail "skin $item was granted $grants times"
done < <(rewards)
echo "missions ok: $completed completed in ten levels, $paid paying a skin"
