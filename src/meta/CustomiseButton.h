#pragma once

#include "core/BaseBehaviour.h"
#include "platform/Component.h"

#include <memory>
#include <string>

namespace Platform
{
class SceneObject;
}

// The button that opens the XP system's customise screen. It sits on an object with a
// Platform::Button, whose clicks it takes (a copy of the object, as the first-time overlay makes,
// takes its own). A press plays "MENU_SELECT", sends "cosmetics_pressed", removes the first-time
// overlay if one shows and pushes the screen template at the configured path.
//
// First time: when the button starts, the stored "has_seen_ftue" is false, an overlay template
// is set, the player's XP level has reached the settings' "forceFTUEAfterXLevels" and
// ProjectCriteria holds, the flag is stored as true and, 0.1 s later (dropped when the button
// goes first), the overlay is created over the root canvas with a working copy of this button
// and a pointer on it. The overlay dims the screen without taking its touches and goes when the
// button goes (its screen was left).
class CustomiseButton : public Core::BaseBehaviour
{
public:
    static constexpr const char* AUDIO_MENU_SELECT = "MENU_SELECT";
    static constexpr const char* COSMETICS_PRESSED_EVENT = "cosmetics_pressed";
    static constexpr float FTUE_DELAY = 0.1f;

    // Template content: the overlay's template path (empty: no overlay) and the screen's.
    struct Parts
    {
        std::string ftue;
        std::string customiseScreenName;
    };
    void SetParts(const Parts& parts);
    const Parts& GetParts() const { return m_parts; }

    void TryShow();
    void ShowFTUE();
    void ShowFTUEPart2();
    void OnCustomisePressed();
    void SetFTUEObject(Platform::SceneObject* object);
    bool FTUEIsPlaying() const;
    Platform::SceneObject* GetFTUEObject() const;
    // An extra condition of the game for the overlay; none here.
    virtual bool ProjectCriteria() { return true; }

    void OnCreate() override;
    void OnStart() override;
    void OnDestroy() override;
    std::shared_ptr<Platform::Component> Clone() const override;

private:
    static constexpr const char* SHOW_FTUE_ACTION = "ShowFTUEPart2";

    void BindButton();

    Parts m_parts;
    std::weak_ptr<Platform::SceneObject> m_ftueObject;
    bool m_bound = false;
};
