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
# Under a virtual display the start-up popup shows the video's own colours (its orange and pink
# background) in the middle of the window.
if command -v xvfb-run > /dev/null 2>&1; then
  export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=$work/no-session-bus}"
  SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x1024x24" "$game" --frames 150 --size 540x960 \
    --screenshot "$work/popup.png" --backend "$url" --ca-file "$work/ca.pem" --data-dir "$work/data" \
    > "$work/window.txt" 2>&1 || fail "the window run failed: $(tail -5 "$work/window.txt")"
  [ -n "${ZORBLIT_SHOT_DIR:-}" ] && cp "$work/popup.png" "$ZORBLIT_SHOT_DIR/crosspromo_popup.png"
  python3 - "$work/popup.png" <<'PY' || fail "the popup does not show the video"
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
pos, chunks, width, height, kind = 8, b"", 0, 0, 0
while pos < len(data):
    length, tag = struct.unpack(">I4s", data[pos:pos + 8])
    body = data[pos + 8:pos + 8 + length]
    if tag == b"IHDR":
        width, height, _, kind = struct.unpack(">IIBB", body[:10])
    elif tag == b"IDAT":
        chunks += body
    pos += 12 + length
channels = {2: 3, 6: 4}[kind]
raw = zlib.decompress(chunks)
stride = width * channels
rows, prev = [], bytearray(stride)
for y in range(height):
    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
    for i in range(stride):
        a = line[i - channels] if i >= channels else 0
        b = prev[i]
        c = prev[i - channels] if i >= channels else 0
        if f == 1: line[i] = (line[i] + a) & 255
        elif f == 2: line[i] = (line[i] + b) & 255
        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
        elif f == 4:
            p = a + b - c
            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
    rows.append(line)
    prev = line
warm = total = 0
for y in range(height * 3 // 10, height * 7 // 10, 4):
    for x in range(width * 3 // 10, width * 7 // 10, 4):
        r, g, b = rows[y][x * channels:x * channels + 3]
        total += 1
        warm += 1 if r > 150 and r > b + 40 and r > g + 40 else 0
print("warm share", warm / total)
sys.exit(0 if warm / total > 0.5 else 1)
PY
fi
if grep -q 'Start-up step failed\|Exception in ' "$work/data/zorblit.log"; then
  fail "errors in the log: $(grep 'Start-up step failed\|Exception in ' "$work/data/zorblit.log")"
fi
echo "cross-promotion ok"
