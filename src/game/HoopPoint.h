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
    // The packaged label: a white centred text whose "HoopPoint" pops it in, lifts it by
    // RISE canvas units from where it was placed and fades it out (0.9 s).
    static constexpr const char* PREFAB_NAME = "Prefabs/Widgets/HoopPoint";
    static constexpr float RISE = 140.0f;

    // Registers the label's template (again: registering twice replaces it).
    static void RegisterTemplate();

    void Config(int points);

    void SetParts(UIAnimator* anim, Platform::Text* pointText);
    Platform::Text* GetPointText() const;

private:
    Platform::Ref<UIAnimator> m_anim;
    Platform::Ref<Platform::Text> m_pointText;
};
