#!/usr/bin/env bash
# Boots the game headless for five simulated seconds and checks that it went through the whole
# start-up in order, handled the quit as a player closing the app, and exited cleanly.
set -euo pipefail
game="$1"
data="$(mktemp -d)"
trap 'rm -rf "$data"' EXIT

"$game" --headless --seconds 5 --fast --data-dir "$data" > "$data/stdout.txt" 2> "$data/stderr.txt" || {
  echo "zorblit exited with $?"; cat "$data/stderr.txt"; exit 1; }

log="$data/zorblit.log"
[ -f "$log" ] || { echo "no log file"; exit 1; }

expected=(
  InitDebugger InitUnversionedClass InitFacebook InitServer InitMappingsShouldNowBeSet
  TextManager::Initialize InitGameSettings InitPlayerHandler InitSaveDataManager InitThemeManager
  InitMenuObserver InitRateAppManager InitCrossPromotionManager InitHapticFeedback
  AudioManager::Instantiate InitAppDelegateLoudspeaker InitCrossPromotionInterstitialsAndBanners
  InitAnalytics InitNotifications InitAdsManager InitAdsCanShowInterstitial InitProductManager
  InitBankManager InitDeviceSettingsManager InitScreenManager InitInventoryItemManager InitUseStats
  InitGDPR InitAppsFlyer InitTenjin SendBootUAEvents InitClientAB InitRandomAIName
)
got=$(grep -o 'Start-up step [A-Za-z:]*' "$log" | awk '{print $3}')
want=$(printf '%s\n' "${expected[@]}")
if ! diff <(echo "$want") <(echo "$got" | head -n ${#expected[@]}) > "$data/diff.txt"; then
  echo "start-up order differs (want / got):"; cat "$data/diff.txt"; exit 1
fi
grep -q 'Start-up list finished' "$log" || { echo "start-up list did not finish"; exit 1; }
if grep -q 'Start-up step failed' "$log"; then
  echo "a start-up step failed:"; grep 'Start-up step failed' "$log"; exit 1
fi
grep -q 'zorblit stopped after 300 frames' "$log" || { echo "did not stop after 300 frames"; tail "$log"; exit 1; }
[ -s "$data/preferences.db" ] || { echo "preferences were not written"; exit 1; }
echo "boot ok"
