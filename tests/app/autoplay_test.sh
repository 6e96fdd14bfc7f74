#!/usr/bin/env bash
# Lets the game play its first packaged levels by itself, headless, and checks the per-level
# report: one line per level, the first levels completed through the results screens, a clean
# exit; the sound trace: the music from the start, a smash for every ring broken, the bounces;
# and the interstitial the results screens try, shown once the packaged start delays have
# passed (none without fill).
set -euo pipefail
game="$1"
levels=3
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

"$game" --headless --autoplay --levels "$levels" --audio-trace --fast --data-dir "$data" > "$data/stdout.txt" 2> "$data/stderr.txt" || {
  echo "zorblit exited with $?"; cat "$data/stdout.txt" "$data/stderr.txt"; tail -n 30 "$data/zorblit.log"; exit 1; }
grep -v '^audio ' "$data/stdout.txt"

lines=$(grep -c '^level [0-9]* \(complete\|failed\) score [0-9-]* rings [0-9]*/[0-9]* time [0-9.]*s$' "$data/stdout.txt" || true)
[ "$lines" -eq "$levels" ] || { echo "want $levels level lines, got $lines"; exit 1; }
for n in $(seq 1 "$levels"); do
  grep -q "^level $n complete score [1-9][0-9]* rings [1-9][0-9]*/[1-9][0-9]* " "$data/stdout.txt" || {
    echo "level $n was not completed with a score"; tail -n 40 "$data/zorblit.log"; exit 1; }
done
grep -q "^autoplay: $levels of $levels levels completed$" "$data/stdout.txt" || { echo "no summary line"; exit 1; }
# Once, on the start screen after the second level, the customise screens by presses on the
# menu: the XP item screen and back, then the skin screen, where the simulated network's video
# starts the free trial of a locked skin, which the third level's ball wears.
visits=$(awk '/^level 2 / { after = 1 } /^level 3 / { after = 0 }
  after && /^autoplay: visited the customise screen, (equipped [A-Za-z0-9_]+|nothing to equip)$/ { xp = NR }
  after && /^autoplay: visited the skin screen, / { skin = NR } END { print (xp && skin && xp < skin) ? "ok" : "missing" }' "$data/stdout.txt")
[ "$visits" = ok ] || { echo "no visit of the customise screens between the second and the third level"; exit 1; }
[ "$(grep -c '^autoplay: visited ' "$data/stdout.txt" || true)" -eq 2 ] || { echo "want one visit of each customise screen"; exit 1; }
# The game offers the trial only while it counts the machine as online: some network interface
# besides the loopback is up (the same rule as the game's reachability).
online=0
for flags in /sys/class/net/*/flags; do
  [ -r "$flags" ] || continue
  value=$(( $(cat "$flags") ))
  if (( (value & 1) != 0 && (value & 8) == 0 )); then online=1; fi
done
if [ "$online" -eq 1 ]; then
  trial=$(sed -n 's/^autoplay: visited the skin screen, free trial of \([A-Za-z0-9_]*\), level 3 played with the ball \([A-Za-z0-9_]*\)$/\1 \2/p' "$data/stdout.txt")
  [ -n "$trial" ] && [ "${trial% *}" = "${trial#* }" ] || {
    echo "the third level was not played on a free-trial skin:"; grep '^autoplay: visited' "$data/stdout.txt"; exit 1; }
  for button in 'CustomiseButton on StartScreen' 'SkinsButton on StartScreen' 'FreeTrial on CustomiseScreen'; do
    grep -q "Autoplay: pressed $button" "$data/zorblit.log" || { echo "no press of $button"; exit 1; }
  done
  grep -q 'Ad network: rewarded video at placement .* paid ' "$data/zorblit.log" || { echo "no video for the free trial"; grep 'Ad network' "$data/zorblit.log"; exit 1; }
  # Every level starts from the start screen, by the press that reaches it, but the trial's, which
  # starts from the skin screen.
  starts=$(grep -c 'Screen replaced the stack by GameScreen (GAMEPLAY_SCREEN) over StartScreen (START_SCREEN)' "$data/zorblit.log" || true)
  [ "$starts" -eq $((levels - 1)) ] || { echo "want $((levels - 1)) starts from the start screen, got $starts"; exit 1; }
  grep -q 'Screen replaced the stack by GameScreen (GAMEPLAY_SCREEN) over CustomiseScreen' "$data/zorblit.log" \
    || { echo "the free trial did not start the game from the skin screen"; exit 1; }
else
  grep -Eq '^autoplay: visited the skin screen, (equipped [A-Za-z0-9_]+|nothing to equip)$' "$data/stdout.txt" \
    || { echo "offline: no visit of the skin screen without a trial"; grep '^autoplay' "$data/stdout.txt"; exit 1; }
fi
# Through the real screens: each completed level shows the level-complete screen, whose button
# the autoplay presses, and the start screen comes back after it.
results=$(grep -c 'Screen replaced the stack by LevelCompleteScreen (RESULT_SCREEN)' "$data/zorblit.log" || true)
pressed=$(grep -c 'Autoplay: pressed NextLevelButton on LevelCompleteScreen' "$data/zorblit.log" || true)
started=$(grep -c 'Screen replaced the stack by StartScreen (START_SCREEN)' "$data/zorblit.log" || true)
[ "$results" -eq "$levels" ] && [ "$pressed" -eq "$levels" ] && [ "$started" -eq "$levels" ] || {
  echo "want $levels level-complete screens, presses and returns to the start screen, got $results, $pressed, $started"; exit 1; }
if grep -q 'Start-up step failed\|Exception in ' "$data/zorblit.log"; then
  echo "errors in the log:"; grep 'Start-up step failed\|Exception in ' "$data/zorblit.log"; exit 1
fi
bad=$(grep '^audio ' "$data/stdout.txt" | grep -Evc '^audio [0-9]+\.[0-9]{3}s [A-Za-z-]+ [A-Z_]+ gain [0-9]\.[0-9]{2}$' || true)
[ "$bad" -eq 0 ] || { echo "$bad malformed audio trace lines"; exit 1; }
grep -q '^audio 0\.[0-9]*s Music BGM gain 0\.70$' "$data/stdout.txt" || { echo "the music did not start"; exit 1; }
broken=$(awk '/^level / { split($7, rings, "/"); sum += rings[1] } END { print sum + 0 }' "$data/stdout.txt")
smashes=$(grep -c '^audio [0-9.]*s Smash RING_SMASH gain ' "$data/stdout.txt" || true)
[ "$smashes" -ge "$broken" ] || { echo "$broken rings broken but $smashes smashes heard"; exit 1; }
grep -q '^audio [0-9.]*s Bounce BALL_BOUNCE gain ' "$data/stdout.txt" || { echo "no bounce heard"; exit 1; }
shown=$(grep -c 'Ad network: interstitial on screen at placement interstitial_gameover' "$data/zorblit.log" || true)
[ "$shown" -ge 1 ] || { echo "no interstitial at the results"; grep 'Ad network' "$data/zorblit.log"; exit 1; }
grep -q 'Ad network: interstitial at placement interstitial_gameover closed' "$data/zorblit.log" \
  || { echo "the interstitial did not end by itself"; exit 1; }

nofill="$data/nofill"
mkdir "$nofill"
"$game" --headless --autoplay --levels "$levels" --fast --ad-profile nofill --data-dir "$nofill" > "$nofill/stdout.txt" 2>&1 \
  || { echo "zorblit --ad-profile nofill exited with $?"; cat "$nofill/stdout.txt"; exit 1; }
grep -q "^autoplay: $levels of $levels levels completed$" "$nofill/stdout.txt" || { echo "nofill: no summary line"; exit 1; }
# Without a video the skin screen offers no trial: the visit equips an owned skin or none.
grep -q '^autoplay: visited the skin screen, \(equipped [A-Za-z0-9_]*\|nothing to equip\)$' "$nofill/stdout.txt" \
  || { echo "nofill: no visit of the skin screen without a trial"; grep '^autoplay' "$nofill/stdout.txt"; exit 1; }
if grep -q 'Ad network: interstitial on screen' "$nofill/zorblit.log"; then
  echo "an interstitial without fill"; exit 1
fi
echo "autoplay ok ($smashes smashes heard, $shown interstitial shown)"
