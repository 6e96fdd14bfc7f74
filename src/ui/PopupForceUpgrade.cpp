#include "ui/PopupForceUpgrade.h"

#include "ads/Dispatcher.h"
#include "core/Application.h"
#include "core/BuildConfig.h"
#include "platform/App.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

void PopupForceUpgrade::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, [](Platform::SceneObject& root) {
        root.AddComponent<PopupForceUpgrade>();
        PopupBase::AddAnimator(root);
    });
}

void PopupForceUpgrade::OnCreate()
{
    PopupBase::OnCreate();
    Core::Analytics::Dispatcher::SendEvent(FORCED_UPGRADE_EVENT, "game_edition_version",
                                           JsonValue(Core::Utils::Application::GetApplicationVersion()));
}

void PopupForceUpgrade::OnUpgradePressed()
{
    Platform::App::OpenURL(Core::BuildConfig::STORE_URL);
}
