#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Utils
{

class FileUtils
{
public:
    // The UTF-8 text of the file, or of the file with ".txt" appended when the first does not
    // exist; nothing when neither can be read. A byte-order mark is skipped and invalid byte
    // sequences read as U+FFFD.
    static std::optional<std::string> ReadTextFile(const std::string& sFileName);
    // Creates or replaces the file with the text (UTF-8, no byte-order mark). The old contents
    // stay whole until the new ones are completely written. False when it cannot be written.
    static bool WriteTextFile(const std::string& sFilePathAndName, std::string_view sTextContents);
};

} // namespace Utils
