#include "services/TextManager.h"

#include "core/utils/TimeUtils.h"

#include "core/DeviceSettingsManager.h"
#include "platform/Engine.h"

namespace Core::Localisation
{

namespace
{

std::string& CurrentLanguageID()
{
    static std::string id;
    return id;
}

} // namespace

void TextManager::Initialize()
{
    // The date and time texts are localised through this manager.
    Core::Utils::TimeUtils::SetTextLookup([](const std::string& key) { return TextManager::Get(key); });
    InitializeInGame();
}

void TextManager::InitializeInGame()
{
    // Only a device settings manager that already exists is asked; none exists at the first
    // start-up step.
    Core::DeviceSettingsManager* device = Platform::Engine::Get().FindComponentOfType<Core::DeviceSettingsManager>();
    if (device != nullptr && device->Settings() != nullptr)
    {
        CurrentLanguageID() = device->Settings()->GetLanguageCode();
    }
    else
    {
        CurrentLanguageID() = NO_DEVICE_LANGUAGE;
    }
}

std::string TextManager::Get(const std::string& key)
{
    // No language file is loaded yet, so no key leads to a text.
    (void)key;
    return FALLBACK_TEXT;
}

const std::string& TextManager::GetCurrentLanguageID()
{
    return CurrentLanguageID();
}

} // namespace Core::Localisation
