#pragma once

#include "services/LocalisedLanguage.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Core::Localisation
{

// Loads and holds the languages of the game's texts.
//
// A language is the packaged asset "Configs/Localisation/Localisation_" + id, registered under
// its "locale"; a loaded language is replaced only by a file of a higher "version". Choosing a
// language tries the id, then its base id (the part before the first "_", "pt_BR" -> "pt"),
// then "en"; when none of them loads, the current language stays as it was.
//
// A file's parse is kept by id together with the file's size and modification time, so
// choosing the language again (every text element's lookup does) does not parse it again.
//
// A file that is not JSON, or not of the layout, is logged as "The text file is not in JSON
// format, " + the fault; the texts read before the fault are kept when its "locale" was read.
//
// Language ids are letters, digits and "_" only; other ids name no file.
//
// Main thread only; the one instance is made on first use and lives for the process.
class LocalisationManager
{
public:
    static constexpr const char* FALLBACK_TEXT = "-KEY NOT FOUND-";
    static constexpr const char* DEFAULT_LANGUAGE_ID = "en";
    static constexpr const char* BASEFILENAME = "Localisation_";
    static constexpr const char* FILEEXTENSION = ".txt";
    static constexpr const char* FILEFOLDER = "Configs/Localisation";

    static LocalisationManager& Get();

    // On the instance.
    static void SetCurrentLanguage(const std::string& id);
    // FALLBACK_TEXT without a current language or when the key leads to no text.
    static std::string GetString(const std::string& key);
    static bool ContainsKey(const std::string& key);
    // Empty, 0 or FALLBACK_TEXT for a missing array (or no current language); an index outside
    // the array, and a random entry of an empty one, give FALLBACK_TEXT.
    static std::vector<std::string> GetArray(const std::string& key);
    static int GetArrayCount(const std::string& key);
    static std::string GetArrayEntry(const std::string& key, int index);
    static std::string GetArrayRandomEntry(const std::string& key);
    // The current language's version; 0 without one.
    static int GetCurrentVersion();
    static bool SaveLanguageToFile(const std::string& text, const std::string& id);

    void SetLanguage(const std::string& id);
    // Loads the packaged file of the id; true when a language was added or replaced.
    bool ReadLanguageFile(const std::string& id);
    // Whether a language is registered under the id.
    bool DoLanguageExist(const std::string& id) const;
    // Writes the text as "Configs/Localisation/Localisation_" + id under the working folder,
    // replacing the file. False (and a log line) for an id of other characters or a failed write.
    bool SaveLanguageStringToFile(const std::string& text, const std::string& id);

    const std::string& GetCurrentLanguageID() const { return m_currentLanguageID; }
    const LocalisedLanguage* GetCurrentLanguage() const { return m_currentLanguage.get(); }
    // How many times a language file was parsed (the parse is kept between choices).
    int GetParseCount() const { return m_parseCount; }

    static bool IsValidLanguageId(const std::string& id);

    // Forgets every language and kept parse (tests).
    static void ResetForTesting();

private:
    struct KeptParse
    {
        std::filesystem::path path;
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        std::shared_ptr<LocalisedLanguage> language;
        LocalisedLanguage::ParseResult result;
    };

    // The parse of the file, from the kept one while the file is unchanged.
    const KeptParse* ParseFile(const std::string& id, const std::filesystem::path& path);

    std::string m_currentLanguageID = DEFAULT_LANGUAGE_ID;
    std::map<std::string, std::shared_ptr<LocalisedLanguage>> m_languages;
    std::shared_ptr<LocalisedLanguage> m_currentLanguage;
    std::map<std::string, KeptParse> m_parses;
    int m_parseCount = 0;
};

} // namespace Core::Localisation
