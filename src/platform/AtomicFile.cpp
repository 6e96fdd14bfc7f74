/*
 * Writes the bytes to a sibling file and renames it over the target as the last step, so every
 * earlier failure leaves the target untouched.
 */
#include "platform/AtomicFile.h"

#include <fstream>
#include <system_error>

namespace Platform
{

bool AtomicFile::Write(const std::filesystem::path& target, std::string_view bytes, std::string* error)
{
    std::filesystem::path temporary = target;
    temporary += TEMPORARY_SUFFIX;
    const auto fail = [&](const std::string& reason) {
        std::error_code ignored;
        // A failed removal is ignored so that the caller gets the reason of the original failure.
        std::filesystem::remove(temporary, ignored);
        if (error != nullptr)
        {
            *error = reason;
        }
        return false;
    };
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
        {
            return fail("cannot create " + temporary.string());
        }
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Pushes out buffered bytes now, so a full disk shows in the stream's state before the
        // rename.
        out.flush();
        if (!out)
        {
            return fail("cannot write " + temporary.string());
        }
    }
    std::error_code renamed;
    std::filesystem::rename(temporary, target, renamed);
    if (renamed)
    {
        return fail("cannot replace " + target.string() + ": " + renamed.message());
    }
    return true;
}

} // namespace Platform
