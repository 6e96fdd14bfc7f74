#pragma once

#include "platform/Component.h"

namespace Platform
{
class Text;
}
class UIAnimator;

// A floating label with the points of one credit: shows "+" and the points, plays "HoopPoint"
// and destroys its object when that has finished.
class HoopPoint : public Platform::Component
{
public:
    static constexpr const char* ANIM_HOOPPOINT = "HoopPoint";

    void Config(int points);

    void SetParts(UIAnimator* anim, Platform::Text* pointText);
    Platform::Text* GetPointText() const;

private:
    Platform::Ref<UIAnimator> m_anim;
    Platform::Ref<Platform::Text> m_pointText;
};
