#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace Platform
{

// Files replaced whole: the bytes go to a temporary file beside the target, which is then
// renamed over it, so a reader (or the next start after a crash) sees the old contents or the
// new ones, never a part.
class AtomicFile
{
public:
    // The suffix of the temporary file; one left behind by a crash may be deleted.
    static constexpr const char* TEMPORARY_SUFFIX = ".writing";

    // Creates or replaces the file with the bytes. False, with the reason in error when given,
    // when the temporary file cannot be written or renamed (it is removed then and the old
    // file stays as it was). The parent folder must exist.
    static bool Write(const std::filesystem::path& target, std::string_view bytes, std::string* error = nullptr);
};

} // namespace Platform
