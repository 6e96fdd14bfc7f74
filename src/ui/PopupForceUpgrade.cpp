/*
 * Builds the mandatory update notice, keeps count of its live instances and opens the store page
 * from its button. OnCreate raises the shared count, OnDestroy lowers it, and ShowOnce reads it to
 * refuse a second popup. A press leaves the popup up, so the store can be opened again.
 */
#include "ui/PopupForceUpgrade.h"

#include "ads/Dispatcher.h"
#include "core/Application.h"
#include "core/BuildConfig.h"
#include "platform/App.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "services/TextManager.h"
#include "ui/UIShapes.h"

void PopupForceUpgrade::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, [](Platform::SceneObject& root) {
        using Core::Localisation::TextManager;
        auto* popup = root.AddComponent<PopupForceUpgrade>();
        Platform::SceneObject* card = UIShapes::PopupCard(root, {620.0f, 500.0f}, TextManager::Get("PopupForceUpgrade.Title"));
        Platform::Text* body = UIShapes::Label("Body", card, {0.0f, 20.0f}, {540.0f, 200.0f},
                                               TextManager::Get("PopupForceUpgrade.Body"), 34, UIShapes::DARK_INK);
        body->SetWrap(true);
        Platform::Button* upgrade = UIShapes::TextButton("UpgradeButton", card, {0.0f, -180.0f}, {320.0f, 96.0f},
                                                         UIShapes::POSITIVE, TextManager::Get("PopupForceUpgrade.Update"), 40);
        UIShapes::Bind(*upgrade, popup, &PopupForceUpgrade::OnUpgradePressed);
        PopupBase::AddAnimator(root, "Panel");
    });
}

PopupForceUpgrade* PopupForceUpgrade::ShowOnce()
{
    // The count rises in OnCreate, so with one popup alive it is 1 and a second request gets null.
    if (IsShowing())
    {
        return nullptr;
    }
    return UIShapes::ShowPackagedPopup<PopupForceUpgrade>();
}

void PopupForceUpgrade::OnDestroy()
{
    // Pairs with the increment in OnCreate: without this line IsShowing would stay true after the
    // popup is gone.
    --s_live;
    PopupBase::OnDestroy();
}

void PopupForceUpgrade::OnCreate()
{
    PopupBase::OnCreate();
    ++s_live;
    Core::Analytics::Dispatcher::SendEvent(FORCED_UPGRADE_EVENT, "game_edition_version",
                                           JsonValue(Core::Utils::Application::GetApplicationVersion()));
}

void PopupForceUpgrade::OnUpgradePressed()
{
    Platform::App::OpenURL(Core::BuildConfig::STORE_URL);
}
