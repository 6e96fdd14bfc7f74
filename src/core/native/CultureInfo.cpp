/*
 * Checks a culture name part by part and rebuilds it in canonical form. Find is where a filled
 * object comes from: it splits the name at dashes, takes the language, an optional script and an
 * optional region in that order, and gives up at the first part that doesn't fit. Parent and
 * NativeName rely on those checks and work on the stored parts without repeating them. The
 * language and script tables are fixed at compile time, so a code missing there is no culture
 * here.
 */
#include "core/native/CultureInfo.h"

#include <array>
#include <cctype>
#include <string_view>
#include <vector>

namespace Core::Native
{

namespace
{

// Both views point at string literals, so they stay valid for the whole run.
struct Language
{
    std::string_view code;
    std::string_view nativeName;
};

// Codes are in lower case because Find lowers its input before an exact comparison. The array size
// has to follow the number of rows: one row too many does not compile.
constexpr std::array<Language, 56> LANGUAGES = {{
    {"af", "Afrikaans"},
    {"ar", "\u0627\u0644\u0639\u0631\u0628\u064a\u0629"},
    {"az", "az\u0259rbaycan"},
    {"bg", "\u0431\u044a\u043b\u0433\u0430\u0440\u0441\u043a\u0438"},
    {"bn", "\u09ac\u09be\u0982\u09b2\u09be"},
    {"ca", "catal\u00e0"},
    {"cs", "\u010de\u0161tina"},
    {"cy", "Cymraeg"},
    {"da", "dansk"},
    {"de", "Deutsch"},
    {"el", "\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"},
    {"en", "English"},
    {"es", "espa\u00f1ol"},
    {"et", "eesti"},
    {"eu", "euskara"},
    {"fa", "\u0641\u0627\u0631\u0633\u06cc"},
    {"fi", "suomi"},
    {"fil", "Filipino"},
    {"fr", "fran\u00e7ais"},
    {"ga", "Gaeilge"},
    {"gl", "galego"},
    {"he", "\u05e2\u05d1\u05e8\u05d9\u05ea"},
    {"hi", "\u0939\u093f\u0928\u094d\u0926\u0940"},
    {"hr", "hrvatski"},
    {"hu", "magyar"},
    {"hy", "\u0570\u0561\u0575\u0565\u0580\u0565\u0576"},
    {"id", "Indonesia"},
    {"is", "\u00edslenska"},
    {"it", "italiano"},
    {"ja", "\u65e5\u672c\u8a9e"},
    {"ka", "\u10e5\u10d0\u10e0\u10d7\u10e3\u10da\u10d8"},
    {"kk", "\u049b\u0430\u0437\u0430\u049b \u0442\u0456\u043b\u0456"},
    {"ko", "\ud55c\uad6d\uc5b4"},
    {"lt", "lietuvi\u0173"},
    {"lv", "latvie\u0161u"},
    {"ms", "Melayu"},
    {"nb", "norsk bokm\u00e5l"},
    {"nl", "Nederlands"},
    {"nn", "norsk nynorsk"},
    {"no", "norsk"},
    {"pl", "polski"},
    {"pt", "portugu\u00eas"},
    {"ro", "rom\u00e2n\u0103"},
    {"ru", "\u0440\u0443\u0441\u0441\u043a\u0438\u0439"},
    {"sk", "sloven\u010dina"},
    {"sl", "sloven\u0161\u010dina"},
    {"sr", "\u0441\u0440\u043f\u0441\u043a\u0438"},
    {"sv", "svenska"},
    {"sw", "Kiswahili"},
    {"ta", "\u0ba4\u0bae\u0bbf\u0bb4\u0bcd"},
    {"th", "\u0e44\u0e17\u0e22"},
    {"tr", "T\u00fcrk\u00e7e"},
    {"uk", "\u0443\u043a\u0440\u0430\u0457\u043d\u0441\u044c\u043a\u0430"},
    {"ur", "\u0627\u0631\u062f\u0648"},
    {"vi", "Ti\u1ebfng Vi\u1ec7t"},
    {"zh", "\u4e2d\u6587"},
}};

// Written with one leading capital, the form Find gives a script before it compares.
constexpr std::array<std::string_view, 5> SCRIPTS = {"Arab", "Cyrl", "Hans", "Hant", "Latn"};

// The result points into the static table, so callers may keep it and must not free it; null means
// an unknown language.
const Language* FindLanguage(const std::string& code)
{
    for (const Language& language : LANGUAGES)
    {
        if (language.code == code)
        {
            return &language;
        }
    }
    return nullptr;
}

// Plain ASCII ranges keep the test independent of the C locale, and the bytes of a multi-byte
// UTF-8 character fail it.
bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Empty text fails, which is how an empty part, as in "-GB" or "en-", is turned down.
bool AllOf(const std::string& text, bool (*test)(unsigned char))
{
    for (unsigned char c : text)
    {
        if (!test(c))
        {
            return false;
        }
    }
    return !text.empty();
}

std::string Lower(std::string text)
{
    for (char& c : text)
    {
        // The cast to unsigned char matters: std::tolower is undefined for negative values other
        // than EOF, and char may be signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string Upper(std::string text)
{
    for (char& c : text)
    {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Gives at least one part, possibly an empty one: "" yields {""}, "en-" yields {"en", ""}, and
// "zh-Hant-HK" yields three parts.
std::vector<std::string> SplitDashes(const std::string& text)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;)
    {
        size_t dash = text.find('-', start);
        parts.push_back(text.substr(start, dash == std::string::npos ? std::string::npos : dash - start));
        if (dash == std::string::npos)
        {
            return parts;
        }
        start = dash + 1;
    }
}

} // namespace

std::optional<CultureInfo> CultureInfo::Find(const std::string& name)
{
    std::vector<std::string> parts = SplitDashes(name);
    if (parts.empty() || parts.size() > 3)
    {
        return std::nullopt;
    }
    CultureInfo culture;
    culture.m_language = Lower(parts[0]);
    // "en_GB" ends here, since without a dash it is one part and the underscore is no letter.
    if (!AllOf(culture.m_language, IsLetter) || FindLanguage(culture.m_language) == nullptr)
    {
        return std::nullopt;
    }
    size_t next = 1;
    // Four letters mark a script. Any other part is left for the region step, so "en-GB" passes
    // this block with next still at 1.
    if (next < parts.size() && parts[next].size() == 4 && AllOf(parts[next], IsLetter))
    {
        std::string script = Lower(parts[next]);
        script[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(script[0])));
        bool known = false;
        for (std::string_view candidate : SCRIPTS)
        {
            known = known || candidate == script;
        }
        // A well-formed script outside the table rejects the whole name instead of being dropped.
        if (!known)
        {
            return std::nullopt;
        }
        culture.m_script = script;
        ++next;
    }
    if (next < parts.size())
    {
        const std::string& region = parts[next];
        // Regions are checked by shape only, two letters or three digits, so "es-419" is accepted
        // and so is a pair of letters no country uses.
        bool letters = region.size() == 2 && AllOf(region, IsLetter);
        bool digits = region.size() == 3 && AllOf(region, IsDigit);
        if (!letters && !digits)
        {
            return std::nullopt;
        }
        culture.m_region = Upper(region);
        ++next;
    }
    // Catches parts left over after the region: in "en-GB-US" the region ends at index 2 of 3
    // parts, so there is no culture.
    if (next != parts.size())
    {
        return std::nullopt;
    }
    // The name is put together from the cleaned parts, not copied from the input: "ZH-hant-hk"
    // becomes "zh-Hant-HK".
    culture.m_name = culture.m_language;
    if (!culture.m_script.empty())
    {
        culture.m_name += "-" + culture.m_script;
    }
    if (!culture.m_region.empty())
    {
        culture.m_name += "-" + culture.m_region;
    }
    return culture;
}

CultureInfo CultureInfo::Parent() const
{
    CultureInfo parent = *this;
    if (!parent.m_region.empty())
    {
        parent.m_region.clear();
    }
    else if (!parent.m_script.empty())
    {
        parent.m_script.clear();
    }
    // The region is empty by now in every case, so language and script are enough for the name.
    parent.m_name = parent.m_language + (parent.m_script.empty() ? "" : "-" + parent.m_script);
    return parent;
}

std::string CultureInfo::NativeName() const
{
    // Needs a language that Find accepted, because the lookup result is used without a null test.
    std::string name(FindLanguage(m_language)->nativeName);
    // Chinese with a known script gets a name of its own; other scripts are appended as their
    // code.
    if (m_language == "zh" && m_script == "Hans")
    {
        name = "\u4e2d\u6587\uff08\u7b80\u4f53\uff09";
    }
    else if (m_language == "zh" && m_script == "Hant")
    {
        name = "\u4e2d\u6587\uff08\u7e41\u9ad4\uff09";
    }
    else if (!m_script.empty())
    {
        name += " (" + m_script + ")";
    }
    // The region is added as its code, not as a country name: "en-GB" gives "English (GB)".
    if (!m_region.empty())
    {
        name += " (" + m_region + ")";
    }
    return name;
}

} // namespace Core::Native
