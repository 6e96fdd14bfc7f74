/*
 * Loads language files, chooses the current language and answers text lookups from it. SetLanguage
 * tries the wanted id, then its part before the underscore, then the default; each try goes
 * through ReadLanguageFile, which parses a file by way of ParseFile's cache and registers the
 * language if it is newer than the one held. The static lookups all work on the single instance's
 * current language and give a fallback text, an empty list or zero when something is absent, so
 * callers need no null checks.
 */
#include "services/LocalisationManager.h"

#include "core/JSON.h"
#include "core/utils/FileUtils.h"
#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/Random.h"

#include <system_error>

namespace Core::Localisation
{

namespace
{

// The instance sits behind a function so that it is made on first use and ResetForTesting can
// empty it again.
std::unique_ptr<LocalisationManager>& Slot()
{
    static std::unique_ptr<LocalisationManager> instance;
    return instance;
}

// "Localisation_" + id: the name is built with the extension and then cut off it.
std::string FileName(const std::string& id)
{
    std::string name = std::string(LocalisationManager::BASEFILENAME) + id + LocalisationManager::FILEEXTENSION;
    return name.substr(0, name.size() - std::string(LocalisationManager::FILEEXTENSION).size());
}

} // namespace

LocalisationManager& LocalisationManager::Get()
{
    if (!Slot())
    {
        Slot() = std::make_unique<LocalisationManager>();
    }
    return *Slot();
}

void LocalisationManager::ResetForTesting()
{
    // References obtained from Get before this call dangle afterwards; the next Get makes a new
    // manager.
    Slot().reset();
}

// The id becomes part of a file name, so only ASCII letters, digits and the underscore pass.
// "en_GB" is accepted, while "en-GB", "../en" and an empty id are refused.
bool LocalisationManager::IsValidLanguageId(const std::string& id)
{
    if (id.empty())
    {
        return false;
    }
    for (char c : id)
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '_')
        {
            return false;
        }
    }
    return true;
}

void LocalisationManager::SetCurrentLanguage(const std::string& id)
{
    Get().SetLanguage(id);
}

std::string LocalisationManager::GetString(const std::string& key)
{
    const LocalisedLanguage* language = Get().GetCurrentLanguage();
    const std::string* text = language != nullptr ? language->GetString(key) : nullptr;
    // Returned as a copy, so the text stays valid after the language changes.
    return text != nullptr ? *text : std::string(FALLBACK_TEXT);
}

bool LocalisationManager::ContainsKey(const std::string& key)
{
    const LocalisedLanguage* language = Get().GetCurrentLanguage();
    return language != nullptr && language->ContainsKey(key);
}

std::vector<std::string> LocalisationManager::GetArray(const std::string& key)
{
    const LocalisedLanguage* language = Get().GetCurrentLanguage();
    const std::vector<std::string>* array = language != nullptr ? language->GetArray(key) : nullptr;
    return array != nullptr ? *array : std::vector<std::string>();
}

int LocalisationManager::GetArrayCount(const std::string& key)
{
    const LocalisedLanguage* language = Get().GetCurrentLanguage();
    const std::vector<std::string>* array = language != nullptr ? language->GetArray(key) : nullptr;
    return array != nullptr ? static_cast<int>(array->size()) : 0;
}

std::string LocalisationManager::GetArrayEntry(const std::string& key, int index)
{
    const LocalisedLanguage* language = Get().GetCurrentLanguage();
    const std::vector<std::string>* array = language != nullptr ? language->GetArray(key) : nullptr;
    // The sign is tested before the cast to size_t, which would turn -1 into a huge number. An
    // unknown key and an index past the end get the same fallback text.
    if (array == nullptr || index < 0 || static_cast<size_t>(index) >= array->size())
    {
        return FALLBACK_TEXT;
    }
    return (*array)[static_cast<size_t>(index)];
}

std::string LocalisationManager::GetArrayRandomEntry(const std::string& key)
{
    const int count = GetArrayCount(key);
    // An unknown key and an empty array both count as 0, so no number is drawn from an empty
    // range.
    if (count == 0)
    {
        return FALLBACK_TEXT;
    }
    return GetArrayEntry(key, Platform::Random::Shared().Range(0, count));
}

int LocalisationManager::GetCurrentVersion()
{
    const LocalisedLanguage* language = Get().GetCurrentLanguage();
    return language != nullptr ? language->GetVersion() : 0;
}

bool LocalisationManager::SaveLanguageToFile(const std::string& text, const std::string& id)
{
    return Get().SaveLanguageStringToFile(text, id);
}

void LocalisationManager::SetLanguage(const std::string& id)
{
    m_currentLanguageID.clear();
    auto take = [this](const std::string& candidate) {
        // The file is read first, so that a newer one on disk replaces the language in memory.
        // ReadLanguageFile also returns false when the file is no newer than the registered
        // language, hence the second test.
        if (ReadLanguageFile(candidate) || DoLanguageExist(candidate))
        {
            m_currentLanguageID = candidate;
            return true;
        }
        return false;
    };
    if (!take(id))
    {
        const size_t cut = id.find('_');
        // For "pt_BR" this tries "pt". An id without an underscore, or with one as its first
        // character, has no shorter form and goes straight to the default.
        if (cut == std::string::npos || cut == 0 || !take(id.substr(0, cut)))
        {
            m_currentLanguageID = DEFAULT_LANGUAGE_ID;
            // Unlike the tries above, the default is read only if it is not registered yet.
            if (!DoLanguageExist(DEFAULT_LANGUAGE_ID))
            {
                ReadLanguageFile(DEFAULT_LANGUAGE_ID);
            }
        }
    }
    auto loaded = m_languages.find(m_currentLanguageID);
    // If not even the default could be loaded, m_currentLanguage is left as it was.
    if (loaded != m_languages.end())
    {
        m_currentLanguage = loaded->second;
    }
}

// Returns the parse kept for this id while path, write time and size are unchanged, and otherwise
// reads the file again. Null means the file could not be read; a parse with errors is still
// returned, and the caller has to look at its result. The pointer leads into m_parses, so a later
// parse of the same id overwrites what it points to.
const LocalisationManager::KeptParse* LocalisationManager::ParseFile(const std::string& id,
                                                                      const std::filesystem::path& path)
{
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(path, error);
    const auto size = error ? 0 : std::filesystem::file_size(path, error);
    auto kept = m_parses.find(id);
    if (kept != m_parses.end() && kept->second.path == path && kept->second.modified == modified &&
        kept->second.size == size)
    {
        return &kept->second;
    }

    std::optional<std::string> text = ::Utils::FileUtils::ReadTextFile(path.string());
    if (!text)
    {
        return nullptr;
    }
    KeptParse parse;
    parse.path = path;
    parse.modified = modified;
    parse.size = size;
    parse.language = std::make_shared<LocalisedLanguage>();
    // Counts real parses only; a kept result returns before this line.
    ++m_parseCount;
    bool decoded = false;
    JsonValue data = JSON::JsonDecode(*text, decoded);
    if (!decoded)
    {
        parse.result.error = "the text does not decode";
    }
    else
    {
        parse.result = parse.language->ParseJsonData(data);
    }
    if (parse.result.error)
    {
        Platform::Log::Error("The text file is not in JSON format, " + *parse.result.error + " (" + path.string() + ")");
    }
    // Failed parses are kept too, so a broken file is not parsed and logged again until it
    // changes. A language already registered survives the replacement, because m_languages shares
    // its ownership.
    return &(m_parses[id] = std::move(parse));
}

bool LocalisationManager::ReadLanguageFile(const std::string& id)
{
    if (!IsValidLanguageId(id))
    {
        return false;
    }
    std::optional<std::filesystem::path> path =
        Platform::Assets::Resolve(std::string(FILEFOLDER) + "/" + FileName(id));
    if (!path)
    {
        return false;
    }
    const KeptParse* parse = ParseFile(id, *path);
    // The test is on localeRead and not on the error, so a file with an error can still be
    // registered if its locale was read.
    if (parse == nullptr || !parse->result.localeRead)
    {
        return false;
    }
    const std::shared_ptr<LocalisedLanguage>& language = parse->language;
    auto registered = m_languages.find(language->GetId());
    // Only a higher version replaces a registered language: with version 5 held, a file of version
    // 5 gives false and one of version 6 takes its place. The key is the id the language itself
    // reports, not the one asked for.
    if (registered != m_languages.end() && registered->second->GetVersion() >= language->GetVersion())
    {
        return false;
    }
    m_languages[language->GetId()] = language;
    return true;
}

bool LocalisationManager::DoLanguageExist(const std::string& id) const
{
    return m_languages.find(id) != m_languages.end();
}

// Writes the text under the working directory without parsing it. The languages in memory do not
// change until a later SetLanguage reads a file.
bool LocalisationManager::SaveLanguageStringToFile(const std::string& text, const std::string& id)
{
    if (!IsValidLanguageId(id))
    {
        Platform::Log::Error("Language file not saved: the id \"" + id + "\" is not made of letters, digits and _");
        return false;
    }
    const std::filesystem::path folder = std::filesystem::current_path() / FILEFOLDER;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    // An existing folder is not an error for create_directories. If the folder could not be made,
    // the write is not attempted.
    if (error || !::Utils::FileUtils::WriteTextFile((folder / FileName(id)).string(), text))
    {
        Platform::Log::Error("Language file " + (folder / FileName(id)).string() + " could not be written");
        return false;
    }
    return true;
}

} // namespace Core::Localisation
