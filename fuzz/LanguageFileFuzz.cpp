// Language file bytes: decoding and parsing never crash, a file whose locale was not read
// registers nothing, and every lookup of the parsed texts answers without fault.
#include "core/JSON.h"
#include "services/LocalisedLanguage.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    bool decoded = false;
    const JsonValue value = JSON::JsonDecode(bytes, decoded);
    Core::Localisation::LocalisedLanguage language;
    const auto result = language.ParseJsonData(value);
    if (!result.localeRead && !language.GetId().empty())
    {
        std::abort();
    }
    // Keys cut from the input itself reach deep and odd paths.
    for (size_t start = 0; start < size; start += 7)
    {
        const std::string_view key = bytes.substr(start, 24);
        const std::string* text = language.GetString(key);
        if (text != nullptr && key.empty())
        {
            std::abort();
        }
        language.GetArray(key);
        language.ContainsKey(key);
    }
    return 0;
}
