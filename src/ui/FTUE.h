#pragma once

#include "core/BaseBehaviour.h"

#include <vector>

namespace Platform
{
class SceneObject;
}

// The first-play state: a new player is in it until the first level is completed
// ("FTUE_COMPLETE", never cleared). The component is the first-play hint of the game scene: its
// hint shows while the state lasts and hides for good at FTUEComplete, which also sets the
// flag and puts the ring clock back to normal speed.
class FTUE : public Core::BaseBehaviour
{
public:
    static constexpr const char* FTUE_COMPLETE = "FTUE_COMPLETE";
    static constexpr const char* HINT_KEY = "FTUE.Hint";

    // The saved "FTUE_COMPLETE" (false when absent).
    static bool GetDone();

    // Builds the hint under parent (stretched over it); answers it.
    static FTUE* Create(Platform::SceneObject& parent);

    // Template content: the hint's object (a child of this one).
    void SetHint(Platform::SceneObject* hint) { m_hint = hint; }
    Platform::SceneObject* GetHint() const { return m_hint; }
    bool IsDone() const { return m_done; }

    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnFTUEComplete();

    bool m_done = false;
    // A child of this component's object: lives as long as it does.
    Platform::SceneObject* m_hint = nullptr;
    // Kept for hint sequences of templates; nothing here uses them.
    std::vector<Platform::SceneObject*> m_tuts;
    int m_tutNum = 0;
};
