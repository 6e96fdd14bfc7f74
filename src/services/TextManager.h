#pragma once

#include <string>
#include <vector>

namespace Core::Localisation
{

// The localised text of the game by dotted key ("TimeUtils.Today" is the text "Today" inside
// the object "TimeUtils" of the language file). The language is chosen from the device's
// language code at start-up (LocalisationManager has the files and the fall-backs).
class TextManager
{
public:
    static constexpr const char* FALLBACK_TEXT = "-KEY NOT FOUND-";
    static constexpr const char* DEBUG_MISSING_STRING_TEXT = "_0_";
    static constexpr const char* ELLIPSIS = "...";
    // While set, every key answers DEBUG_MISSING_STRING_TEXT (to spot texts that bypass lookup).
    static inline bool DEBUG_TEST_MISSING_STRINGS = false;

    // Chooses the current language (the first start-up step; every text element's lookup runs
    // it again, which costs no new parse).
    static void Initialize();
    // The device's language id, or "en" when no device settings manager exists.
    static void InitializeInGame();
    static void DownloadTexts() {}

    // The text of the key in the current language; FALLBACK_TEXT when the key leads to no text
    // or no language is loaded.
    static std::string Get(const std::string& key);
    // Whether the current language has a top-level member of exactly that name.
    static bool Contains(const std::string& key);
    // Entry `index` of the text array under the key; FALLBACK_TEXT outside the array.
    static std::string Get(const std::string& key, int index);
    // A uniformly random entry; FALLBACK_TEXT for an empty or missing array.
    static std::string GetRandom(const std::string& arrayKey);
    static int Count(const std::string& key);
    static std::vector<std::string> GetAll(const std::string& key);

    // The language id in use ("en" before any choice).
    static const std::string& GetCurrentLanguageID();
};

} // namespace Core::Localisation
