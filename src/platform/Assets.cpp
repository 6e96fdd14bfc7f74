#include "platform/Assets.h"

#include <chrono>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace Platform
{

namespace
{

std::filesystem::path& RootPath()
{
    static std::filesystem::path root = "assets";
    return root;
}

bool SafeRelative(const std::filesystem::path& path)
{
    if (path.empty() || path.is_absolute() || path.has_root_name())
    {
        return false;
    }
    for (const auto& part : path)
    {
        if (part == "..")
        {
            return false;
        }
    }
    return true;
}

// Longer than the step of the clock file times are taken from (a scheduler tick).
constexpr std::chrono::milliseconds FILE_CLOCK_STEP{100};

// A folder's regular files by stem, the first name in name order for each stem, as they stood
// when the folder was last changed.
struct FolderListing
{
    std::filesystem::file_time_type changed;
    // When it was listed: a change within the file system's clock step of this could have
    // left the folder's time as it was, so such a listing is never trusted.
    std::filesystem::file_time_type listed;
    std::unordered_map<std::string, std::filesystem::path> firstByStem;
};

// Looking a stem up lists the folder once, not once per look-up: start-up resolves every sound
// and font by stem. A listing is read again once the folder's modification time moves (a file
// added, removed or renamed).
std::optional<std::filesystem::path> FirstOfStem(const std::filesystem::path& folder, const std::string& stem)
{
    static std::mutex lock;
    static std::map<std::filesystem::path, FolderListing> listings;
    std::error_code ec;
    const std::filesystem::file_time_type changed = std::filesystem::last_write_time(folder, ec);
    if (ec)
    {
        return std::nullopt;
    }
    std::lock_guard<std::mutex> guard(lock);
    FolderListing& listing = listings[folder];
    if (listing.changed == changed && listing.listed - changed > FILE_CLOCK_STEP)
    {
        const auto found = listing.firstByStem.find(stem);
        if (found == listing.firstByStem.end())
        {
            return std::nullopt;
        }
        // An entry may be a link whose target changed without the folder changing.
        if (std::filesystem::is_regular_file(found->second, ec))
        {
            return found->second;
        }
    }
    listing = FolderListing{changed, std::filesystem::file_time_type::clock::now(), {}};
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        if (entry.is_regular_file(ec))
        {
            std::filesystem::path& first = listing.firstByStem[entry.path().stem().string()];
            if (first.empty() || entry.path().filename() < first.filename())
            {
                first = entry.path();
            }
        }
    }
    const auto made = listing.firstByStem.find(stem);
    if (made == listing.firstByStem.end())
    {
        return std::nullopt;
    }
    return made->second;
}

} // namespace

void Assets::SetRoot(const std::filesystem::path& root)
{
    RootPath() = root;
}

const std::filesystem::path& Assets::Root()
{
    return RootPath();
}

std::optional<std::filesystem::path> Assets::Resolve(const std::string& relativePath)
{
    std::filesystem::path relative(relativePath);
    if (!SafeRelative(relative))
    {
        return std::nullopt;
    }
    std::error_code ec;
    std::filesystem::path exact = RootPath() / relative;
    if (std::filesystem::is_regular_file(exact, ec))
    {
        return exact;
    }
    // Without an extension: the first file (in name order) of that stem in the folder.
    std::filesystem::path folder = exact.parent_path();
    std::string stem = exact.filename().string();
    if (!std::filesystem::is_directory(folder, ec))
    {
        return std::nullopt;
    }
    return FirstOfStem(folder, stem);
}

std::optional<std::string> Assets::ReadText(const std::string& relativePath)
{
    auto file = Resolve(relativePath);
    if (!file)
    {
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in)
    {
        return std::nullopt;
    }
    // In one read of the size the file has (packaged sounds are megabytes), then whatever
    // more it holds by the time it is read.
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(*file, ec);
    std::string text;
    if (!ec && size > 0)
    {
        text.resize(static_cast<size_t>(size));
        in.read(text.data(), static_cast<std::streamsize>(size));
        text.resize(static_cast<size_t>(in.gcount()));
    }
    if (in.good())
    {
        std::ostringstream rest;
        rest << in.rdbuf();
        text += rest.str();
    }
    return text;
}

bool Assets::Exists(const std::string& relativePath)
{
    return Resolve(relativePath).has_value();
}

} // namespace Platform
