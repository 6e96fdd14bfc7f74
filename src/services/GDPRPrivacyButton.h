#pragma once

#include "core/BaseBehaviour.h"

namespace Core::GDPR
{

// Opens the privacy settings from wherever a screen places it (the menu's settings). Its object
// stays active only in one-tap mode, the only mode whose players can change their answer.
class GDPRPrivacyButton : public BaseBehaviour
{
public:
    static constexpr const char* OBJECT_NAME = "GDPRPrivacyButton";

    // A quiet pill button of that width under parent, `top` units below the parent's upper edge,
    // carrying this component.
    static GDPRPrivacyButton* Build(Platform::SceneObject* parent, float top, float width);

    void OnPressed();
    void OnCreate() override;
};

} // namespace Core::GDPR
