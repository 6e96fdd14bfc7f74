#include "ui/PopupForceUpgrade.h"

#include "core/BuildConfig.h"
#include "platform/App.h"

void PopupForceUpgrade::OnUpgradePressed()
{
    Platform::App::OpenURL(Core::BuildConfig::STORE_URL);
}
