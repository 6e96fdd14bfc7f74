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

# Runs one window suite under Xvfb: it must pass with none of its tests skipped, and every
# test the filter lists must have run.
window_suite() {
  local name="$1" filter="$2" log="$work/$1.txt"
  local listed
  listed=$("$tests" --gtest_list_tests --gtest_filter="$filter" | grep -c '^  ' || true)
  [ "$listed" -gt 0 ] || fail "no $name window tests match $filter"
  xvfb "$tests" --gtest_filter="$filter" > "$log" 2>&1 || fail "$name window tests failed:" "$log"
  if grep -q '\[  SKIPPED \]' "$log"; then
    fail "$name window tests were skipped under Xvfb:" "$log"
  fi
  grep -q "\[  PASSED  \] $listed tests\?\." "$log" || fail "not every $name window test ran (want $listed):" "$log"
}

# 1. The fixed scene, pixel by pixel.
window_suite scene 'WindowScene*'
# 2. The game's first packaged level and every ball skin on it, pixel by pixel.
window_suite level 'GameLevelWindow*'
# 3. The UI toolkit's fixture canvas, pixel by pixel, with the mouse's click and wheel.
window_suite ui 'UiWindow*'
# 3b. The share card rendered through the off-screen target, its JPEG checked.
window_suite share 'ShareCardWindow*'
# 3c. The XP bar filling and the level-up gift box opened on the won ball, pixel by pixel.
window_suite xp 'XPWindow*'
# 4. The game's animations (ball, combo and points labels, popup) frame by frame.
window_suite anim 'AnimationWindow*'
# 4a. The consent popups over the start screen; the runner's player answers the classic one.
window_suite consent 'ConsentWindow*'
# 4b. The ads over the game's first level, pixel by pixel: an interstitial covers the frame, the
# banner strip sits at the bottom.
window_suite ads 'AdsWindow*'
# 4c. The screens in the window, pixel by pixel, with mouse clicks on their buttons: the start
# screen over the column, the game screen's HUD and shield bar, the level-complete and
# game-over screens (with the wipe, the countdown and the free trial).
window_suite screens 'ScreenWindow*'
# 4d. The skin screen: the grid and the preview ball in its skin's colour, the camera given back.
window_suite skins 'SkinScreenWindow*:XPCustomiseWindow*'
# 4e. The start screen's mission card, clear of the first-play hint, and the rate prompt over
# it with four stars tapped.
window_suite prompts 'PromptsWindow*'
# 4f. The developer consoles (where the GUI's library was built): the log console over the UI,
# opened by its button and its tab clicked, the game's button under it never clicked.
[ "$("$tests" --gtest_list_tests --gtest_filter='ConsoleWindow*' | grep -c '^  ' || true)" -eq 0 ] || window_suite consoles 'ConsoleWindow*'
# 4g. The debug menu kept as a developer build keeps it: the toggle, its panel, the next page.
window_suite debugmenu 'DebugMenuWindow*'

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

# 5b. The game playing by itself in its window reaches the interstitial its results screens try
# (after a second on the screen and the press of its button), shown in
# the window and gone by itself.
autoplay="$work/autoplay"
mkdir "$autoplay"
SDL_AUDIODRIVER="$driver" xvfb "$game" --autoplay --frames 1500 --size 360x640 --screenshot "$work/autoplay.png" \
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
