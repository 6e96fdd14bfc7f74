#pragma once

#include "ads/AdsManager.h"
#include "core/BaseBehaviour.h"
#include "meta/ZorblitCustomiseCell.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Platform
{
class SceneObject;
class Text;
}

// The skin screen's panel telling how the selected skin is unlocked, with the button that
// plays the rewarded video for it.
//
// A product whose "rewardVideoRequirement" is above 0 is a video unlock: the panel shows the
// requirement, the videos watched of it ("VIDEO_REWARD_KEY_" + client id in "BUCKET_PRODUCTS",
// never reset) and the video button, or a tick once enough were watched. Any other product is a
// mission unlock: the panel shows the mission that rewards the skin (its name with the target
// in "{0}" and, for a mission that adds up, its progress) and, while it is not complete, the
// free-trial button; without a rewarding mission it shows "CustomiseScreen.Default" and a tick.
//
// A finished video on a video unlock counts one video; when the count reaches the requirement
// the skin is granted (only when the player does not own it yet), equipped and reported as an
// unlocked skin. A finished video on a mission unlock starts the skin's one-level free trial
// and goes straight to the game. Any other result changes nothing. The panel acts on the skin
// it shows when the result arrives; a result arriving after the panel is gone is dropped.
// Offline, or with no ad to show, the no-connection popup shows instead of a video.
class UnlockRequirement : public Core::BaseBehaviour
{
public:
    using CellData = ZorblitCustomiseCell::CellData;
    using StateChangedCallback = std::function<void(const std::shared_ptr<CellData>&)>;

    static constexpr const char* REWARD_FOR_UNLOCK = "REWARD_FOR_UNLOCK";
    static constexpr const char* REWARD_FOR_FREE_TRIAL = "REWARD_FOR_FREE_TRIAL";
    static constexpr const char* VIDEO_REQUIREMENT_TEXT = "Customise.VideoRequirement";
    static constexpr const char* DEFAULT_REQUIREMENT_TEXT = "CustomiseScreen.Default";

    enum class UnlockType : int32_t
    {
        MISSION = 0,
        VIDEO = 1,
    };

    // The template's parts; any may be missing.
    struct Parts
    {
        Platform::Text* videoRequirement = nullptr;
        Platform::Text* videosTotal = nullptr;
        Platform::Text* missionRequirement = nullptr;
        Platform::Text* missionProgress = nullptr;
        Platform::SceneObject* videoUnlock = nullptr;
        Platform::SceneObject* videoButton = nullptr;
        Platform::SceneObject* missionUnlock = nullptr;
        Platform::SceneObject* completeTick = nullptr;
        Platform::SceneObject* freeTrial = nullptr;
    };
    void SetParts(const Parts& parts) { m_parts = parts; }
    const Parts& GetParts() const { return m_parts; }

    void Config(std::shared_ptr<CellData> data, StateChangedCallback stateChangedCallback);
    void ConfigState();
    void SetRequirement();

    // The panel's video and free-trial buttons.
    void WatchVideoButtonPressed();
    void WatchVideoButtonPressed(UnlockType type);
    void WatchVideoForThemeCallback(Core::Ads::AdsManager::VideoResult result);
    void TryRewardTheme();
    void FreeTrial();

    UnlockType GetUnlockType() const { return m_unlockType; }
    const std::shared_ptr<CellData>& GetCellData() const { return m_cellData; }
    // Videos watched for the skin of that client id.
    static int32_t WatchedVideos(const std::string& clientID);
    // Progress as shown: "2/3".
    static std::string Fraction(int32_t done, int32_t total);

private:
    void SetVideoRequirement(int32_t requirement);
    void SetMissionRequirement();
    static void ShowNoConnectionPopup(const std::string& bodyKey);

    Parts m_parts;
    std::shared_ptr<CellData> m_cellData;
    UnlockType m_unlockType = UnlockType::MISSION;
    StateChangedCallback m_stateChangedCallback;
};
