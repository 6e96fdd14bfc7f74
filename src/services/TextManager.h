#pragma once

#include <string>

namespace Core::Localisation
{

// The localised text of the game by dotted key ("TimeUtils.Today"). The language is chosen
// from the device's language code at start-up.
class TextManager
{
public:
    static constexpr const char* FALLBACK_TEXT = "-KEY NOT FOUND-";
    // The language chosen when no device settings are available.
    static constexpr const char* NO_DEVICE_LANGUAGE = "ar_KO";

    // Chooses the current language (the first start-up step; every text lookup of a UI
    // element runs it again).
    static void Initialize();
    static void InitializeInGame();

    // The text of the key in the current language; FALLBACK_TEXT when the key is missing or no
    // language is loaded.
    static std::string Get(const std::string& key);

    // The language id chosen by the last Initialize; empty before it.
    static const std::string& GetCurrentLanguageID();
};

} // namespace Core::Localisation
