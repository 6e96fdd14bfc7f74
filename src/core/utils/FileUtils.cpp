/*
 * Reads and writes whole text files. Reading goes through one helper that loads the bytes, strips
 * a byte-order mark and sanitizes the UTF-8, and the public call may run it on two names; writing
 * is handed to the platform's atomic write.
 */
#include "core/utils/FileUtils.h"

#include "core/utils/Utf8.h"

#include "platform/AtomicFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace Utils
{

namespace
{

std::optional<std::string> ReadWhole(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        return std::nullopt;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
    {
        return std::nullopt;
    }
    std::string_view text(bytes);
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF")
    {
        text.remove_prefix(3);
    }
    return Core::Utils::Utf8::Sanitize(text);
}

} // namespace

std::optional<std::string> FileUtils::ReadTextFile(const std::string& sFileName)
{
    // An empty file yields an empty string, which still counts as found; any failure on the first
    // name leads to the second.
    if (auto text = ReadWhole(sFileName))
    {
        return text;
    }
    return ReadWhole(sFileName + ".txt");
}

bool FileUtils::WriteTextFile(const std::string& sFilePathAndName, std::string_view sTextContents)
{
    return Platform::AtomicFile::Write(sFilePathAndName, sTextContents);
}

} // namespace Utils
