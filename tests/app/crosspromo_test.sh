#!/usr/bin/env bash
# Cross-promotion seen from outside, against the standalone loopback backend serving the sample
# promotion set: the first start fetches the locations and downloads the current videos into
# the cache; the second start opens the start-up popup from the cached reply, and the autoplay
# closes it with its close button, as a player would.
#
#   crosspromo_test.sh <zorblit> <test_backend> <promo_sample_tool>
set -euo pipefail
game="$1"
backend="$2"
tool="$3"
work="$(mktemp -d)"
backend_pid=""
cleanup() {
  if [ -n "$backend_pid" ]; then kill "$backend_pid" 2>/dev/null || true; wait "$backend_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "$1"; echo "--- backend"; tail -n 40 "$work/backend.log"; tail -n 30 "$work/data/zorblit.log" 2>/dev/null; exit 1; }

mkdir -p "$work/folder" "$work/data"
"$tool" --folder "$work/folder" > /dev/null
"$backend" --folder "$work/folder" --ca-out "$work/ca.pem" > "$work/backend.log" 2>&1 &
backend_pid=$!
for _ in $(seq 100); do grep -q '^backend address' "$work/backend.log" && break; sleep 0.1; done
url=$(awk '/^backend address/ {print $3}' "$work/backend.log")
[ -n "$url" ] || fail "the backend did not start"
play() { "$game" --headless --autoplay --levels "$1" --backend "$url" --ca-file "$work/ca.pem" --data-dir "$work/data"; }

play 1 > "$work/run1.txt" 2>&1 || fail "the first run failed"
grep -q 'cross-promotion' "$work/backend.log" || fail "the first run did not ask for the promotions"
for video in stack_jump color_road tile_drop; do
  [ "$(grep -c "crosspromo/$video.mp4" "$work/backend.log" || true)" -eq 1 ] || fail "$video.mp4 was not downloaded once"
done
[ -f "$work/data/crossPromoCachedList" ] || fail "no cached video list"

play 1 > "$work/run2.txt" 2>&1 || fail "the second run failed"
grep -q 'promotion popup: close button tapped' "$work/run2.txt" || { cat "$work/run2.txt"; fail "no start-up popup was closed"; }
[ "$(grep -c "crosspromo/stack_jump.mp4" "$work/backend.log" || true)" -eq 1 ] || fail "the cached video was downloaded again"
if grep -q 'Start-up step failed\|Exception in ' "$work/data/zorblit.log"; then
  fail "errors in the log: $(grep 'Start-up step failed\|Exception in ' "$work/data/zorblit.log")"
fi
echo "cross-promotion ok"
