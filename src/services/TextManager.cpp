/*
 * Answers text requests by passing them to LocalisationManager and keeps no texts of its own.
 * Initialize first connects the date and time texts to this lookup and then sets the language from
 * the device settings.
 */
#include "services/TextManager.h"

#include "core/DeviceSettingsManager.h"
#include "core/utils/TimeUtils.h"
#include "platform/Engine.h"
#include "services/LocalisationManager.h"

namespace Core::Localisation
{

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
    std::string id = LocalisationManager::DEFAULT_LANGUAGE_ID;
    Core::DeviceSettingsManager* device = Platform::Engine::Get().FindComponentOfType<Core::DeviceSettingsManager>();
    // Either the manager or its settings may be absent, and the default language id then stands.
    if (device != nullptr && device->Settings() != nullptr)
    {
        id = device->Settings()->GetLanguageCode();
    }
    // Set on each call, so running Initialize again picks up a settings manager that has appeared
    // since or a language code that has changed.
    LocalisationManager::SetCurrentLanguage(id);
}

std::string TextManager::Get(const std::string& key)
{
    // The switch affects this overload only; the array lookups and Contains still answer from the
    // language data.
    if (DEBUG_TEST_MISSING_STRINGS)
    {
        return DEBUG_MISSING_STRING_TEXT;
    }
    return LocalisationManager::GetString(key);
}

bool TextManager::Contains(const std::string& key)
{
    return LocalisationManager::ContainsKey(key);
}

std::string TextManager::Get(const std::string& key, int index)
{
    return LocalisationManager::GetArrayEntry(key, index);
}

std::string TextManager::GetRandom(const std::string& arrayKey)
{
    return LocalisationManager::GetArrayRandomEntry(arrayKey);
}

int TextManager::Count(const std::string& key)
{
    return LocalisationManager::GetArrayCount(key);
}

std::vector<std::string> TextManager::GetAll(const std::string& key)
{
    return LocalisationManager::GetArray(key);
}

const std::string& TextManager::GetCurrentLanguageID()
{
    return LocalisationManager::Get().GetCurrentLanguageID();
}

} // namespace Core::Localisation
