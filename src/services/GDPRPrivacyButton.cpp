/*
 * Puts a button for the privacy settings on a screen and opens the PopUpGDPRPrivacy popup when it
 * is pressed. Build makes the pill and attaches the component to it. OnCreate decides whether the
 * object is active, and OnPressed does not repeat that check.
 */
#include "services/GDPRPrivacyButton.h"

#include "core/PopupBase.h"
#include "platform/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "services/ConsentLook.h"
#include "services/GDPRManager.h"
#include "services/PopUpGDPRPrivacy.h"

namespace Core::GDPR
{

GDPRPrivacyButton* GDPRPrivacyButton::Build(Platform::SceneObject* parent, float top, float width)
{
    Platform::Button* button = ConsentLook::PillButton(OBJECT_NAME, parent, ConsentLook::Lookup("GDPROneTap.PrivacySettings"),
                                                       ConsentLook::QUIET_BUTTON, ConsentLook::INK, 0.0f, top, width,
                                                       ConsentLook::SMALL_BUTTON_HEIGHT);
    auto* privacy = button->Object()->AddComponent<GDPRPrivacyButton>();
    ConsentLook::OnClick(button, [privacy] { privacy->OnPressed(); });
    return privacy;
}

void GDPRPrivacyButton::OnCreate()
{
    BaseBehaviour::OnCreate();
    GDPRManager* manager = GDPRManager::Instance();
    // Without a manager the button is hidden too. The mode is read once, here, so this class does
    // not follow a later change of mode.
    Object()->SetActive(manager != nullptr && manager->IsGDPROneTap());
}

void GDPRPrivacyButton::OnPressed()
{
    PopupBase::ShowPopup<PopUpGDPRPrivacy>(PopUpGDPRPrivacy::PREFAB_NAME);
}

} // namespace Core::GDPR
