#!/usr/bin/env bash
# The window under a virtual X display with the software OpenGL renderer: the window tests draw
# a fixed scene, the game's first level and its animations and check their pixels; then the game
# opens its window for a fixed number of frames, writes the last one as PNG and reports its frame
# times.
# Without a display the game runs headless and refuses a screenshot.
set -euo pipefail
game="$1"
tests="$2"
if ! command -v xvfb-run > /dev/null 2>&1; then
  echo "SKIPPED: xvfb-run is missing (scripts/setup.sh installs xvfb)"
  exit 77
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
xvfb() { xvfb-run -a -s "-screen 0 1280x1024x24" "$@"; }
# A virtual display has no session message bus: name one that is not there, so the window's
# library does not try to start one (a failed start also leaks inside the bus library).
export DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-unix:path=$work/no-session-bus}"
fail() { echo "$1"; [ -f "${2:-}" ] && cat "$2"; exit 1; }

# 1. The fixed scene, pixel by pixel.
xvfb "$tests" --gtest_filter='WindowScene*' > "$work/scene.txt" 2>&1 || fail "window scene tests failed:" "$work/scene.txt"
if grep -q '\[  SKIPPED \]' "$work/scene.txt"; then
  fail "window scene tests were skipped under Xvfb:" "$work/scene.txt"
fi
grep -q '\[  PASSED  \] 4 tests\.' "$work/scene.txt" || fail "not every window scene test ran:" "$work/scene.txt"

# 2. The game's first packaged level and every ball skin on it, pixel by pixel.
xvfb "$tests" --gtest_filter='GameLevelWindow*' > "$work/level.txt" 2>&1 || fail "game level window tests failed:" "$work/level.txt"
if grep -q '\[  SKIPPED \]' "$work/level.txt"; then
  fail "game level window tests were skipped under Xvfb:" "$work/level.txt"
fi
grep -q '\[  PASSED  \] 5 tests\.' "$work/level.txt" || fail "not every game level window test ran:" "$work/level.txt"

# 3. The UI toolkit's fixture canvas, pixel by pixel, with the mouse's click and wheel.
xvfb "$tests" --gtest_filter='UiWindow*' > "$work/ui.txt" 2>&1 || fail "UI window tests failed:" "$work/ui.txt"
if grep -q '\[  SKIPPED \]' "$work/ui.txt"; then
  fail "UI window tests were skipped under Xvfb:" "$work/ui.txt"
fi
grep -q '\[  PASSED  \] 1 test\.' "$work/ui.txt" || fail "not every UI window test ran:" "$work/ui.txt"

# 3b. The share card rendered through the off-screen target, its JPEG checked.
xvfb "$tests" --gtest_filter='ShareCardWindow*' > "$work/share.txt" 2>&1 || fail "share card window tests failed:" "$work/share.txt"
if grep -q '\[  SKIPPED \]' "$work/share.txt"; then
  fail "share card window tests were skipped under Xvfb:" "$work/share.txt"
fi
grep -q '\[  PASSED  \] 1 test\.' "$work/share.txt" || fail "not every share card window test ran:" "$work/share.txt"

# 4. The game's animations (ball, combo and points labels, popup) frame by frame.
xvfb "$tests" --gtest_filter='AnimationWindow*' > "$work/anim.txt" 2>&1 || fail "animation window tests failed:" "$work/anim.txt"
if grep -q '\[  SKIPPED \]' "$work/anim.txt"; then
  fail "animation window tests were skipped under Xvfb:" "$work/anim.txt"
fi
grep -q '\[  PASSED  \] 3 tests\.' "$work/anim.txt" || fail "not every animation window test ran:" "$work/anim.txt"

# 4a. The consent popups over the start screen; the runner's player answers the classic one.
xvfb "$tests" --gtest_filter='ConsentWindow*' > "$work/consent.txt" 2>&1 || fail "consent window tests failed:" "$work/consent.txt"
if grep -q '\[  SKIPPED \]' "$work/consent.txt"; then
  fail "consent window tests were skipped under Xvfb:" "$work/consent.txt"
fi
grep -q '\[  PASSED  \] 2 tests\.' "$work/consent.txt" || fail "not every consent window test ran:" "$work/consent.txt"

# 4b. The ads over the game's first level, pixel by pixel: an interstitial covers the frame, the
# banner strip sits at the bottom.
xvfb "$tests" --gtest_filter='AdsWindow*' > "$work/ads.txt" 2>&1 || fail "ads window tests failed:" "$work/ads.txt"
if grep -q '\[  SKIPPED \]' "$work/ads.txt"; then
  fail "ads window tests were skipped under Xvfb:" "$work/ads.txt"
fi
grep -q '\[  PASSED  \] 1 test\.' "$work/ads.txt" || fail "not every ads window test ran:" "$work/ads.txt"

# 5. The game in its window, paced at 60 frames per second, its sound on SDL's dummy device.
# Under the address sanitizer the device is asked of a driver that does not exist, so the game
# records its sound instead: with a sound thread alive while the resolver loads its libraries,
# the leak checker's own thread scan crashes at exit (a fault of the checker; the device itself
# is tested under the sanitizer by AudioDeviceTest).
data="$work/data"
mkdir "$data"
if [ "${ZORBLIT_SANITIZED:-0}" = 1 ]; then
  driver=no-such-driver
  sound='Sound is recorded, not heard'
else
  driver=dummy
  sound='Sound on the sound device (dummy driver'
fi
SDL_AUDIODRIVER="$driver" xvfb "$game" --frames 90 --size 640x360 --screenshot "$work/shot.png" --stats --data-dir "$data" \
  > "$work/game.txt" 2>&1 || fail "zorblit in a window exited with $?:" "$work/game.txt"
log="$data/zorblit.log"
grep -q 'Window of 640 x 360 pixels' "$log" || fail "no window was opened:" "$log"
grep -q 'zorblit stopped after 90 frames' "$log" || fail "did not stop after 90 frames:" "$log"
grep -q "$sound" "$log" || fail "no '$sound' in the log:" "$log"
grep -Eq '^frame time: mean [0-9.]+ ms, 99th percentile [0-9.]+ ms over 90 frames$' "$work/game.txt" \
  || fail "no frame time summary:" "$work/game.txt"
[ -f "$work/shot.png" ] || fail "no screenshot written:" "$log"
[ ! -e "$work/shot.png.partial" ] || fail "a partial screenshot was left behind"
signature=$(head -c 8 "$work/shot.png" | od -An -tx1 | tr -d ' \n')
[ "$signature" = "89504e470d0a1a0a" ] || fail "the screenshot is no PNG file"
size=$(od -An -tu1 -j16 -N8 "$work/shot.png" | tr -s ' \n' ' ')
read -r w3 w2 w1 w0 h3 h2 h1 h0 <<< "$size"
width=$(( (w3 << 24) | (w2 << 16) | (w1 << 8) | w0 ))
height=$(( (h3 << 24) | (h2 << 16) | (h1 << 8) | h0 ))
[ "$width" = 640 ] && [ "$height" = 360 ] || fail "the screenshot is $width x $height, not 640 x 360"

# 5b. The game playing by itself in its window reaches the interstitial of the results, shown in
# the window and gone by itself.
autoplay="$work/autoplay"
mkdir "$autoplay"
SDL_AUDIODRIVER="$driver" xvfb "$game" --autoplay --frames 900 --size 360x640 --screenshot "$work/autoplay.png" \
  --data-dir "$autoplay" > "$work/autoplay.txt" 2>&1 || fail "zorblit --autoplay in a window exited with $?:" "$work/autoplay.txt"
grep -q 'Ad network: interstitial on screen at placement interstitial_gameover' "$autoplay/zorblit.log" \
  || fail "no interstitial in the window:" "$autoplay/zorblit.log"
grep -q 'Ad network: interstitial at placement interstitial_gameover closed' "$autoplay/zorblit.log" \
  || fail "the interstitial in the window did not end:" "$autoplay/zorblit.log"

# 6. Without --size the window stands upright, as a phone is held.
upright="$work/upright"
mkdir "$upright"
xvfb "$game" --frames 5 --fast --data-dir "$upright" > "$work/upright.txt" 2>&1 \
  || fail "zorblit in its default window exited with $?:" "$work/upright.txt"
grep -q 'Window of 540 x 960 pixels' "$upright/zorblit.log" || fail "the default window is not 540 x 960:" "$upright/zorblit.log"

# 7. No display: headless as before, and no screenshot.
headless="$work/headless"
mkdir "$headless"
env -u DISPLAY -u WAYLAND_DISPLAY "$game" --frames 5 --fast --data-dir "$headless" > "$work/headless.txt" 2>&1 \
  || fail "zorblit without a display exited with $?:" "$work/headless.txt"
grep -q 'Running headless: no display' "$headless/zorblit.log" || fail "did not fall back to headless:" "$headless/zorblit.log"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$game" --frames 5 --fast --screenshot "$work/none.png" --data-dir "$headless" \
  > "$work/refused.txt" 2>&1 || status=$?
[ "$status" = 2 ] || fail "a screenshot without a display should fail with status 2, got $status:" "$work/refused.txt"
grep -q 'needs the window' "$work/refused.txt" || fail "no clear reason for refusing the screenshot:" "$work/refused.txt"
[ ! -e "$work/none.png" ] || fail "a screenshot appeared without a window"
echo "window ok"
