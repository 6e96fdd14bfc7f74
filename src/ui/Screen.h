#pragma once

#include "core/BaseBehaviour.h"
#include "ui/ScreenID.h"

class UIAnimator;

// Base of every full-screen view: its identity and the animator of its intro and outro.
class Screen : public Core::BaseBehaviour
{
public:
    ScreenID GetScreenID() const { return m_screenID; }

    // Template content.
    void SetScreenID(ScreenID screenID) { m_screenID = screenID; }
    UIAnimator* GetUIAnimator() const;

    void OnCreate() override;

private:
    ScreenID m_screenID = ScreenID::NONE;
    Platform::Ref<UIAnimator> m_uiAnimator;
};
