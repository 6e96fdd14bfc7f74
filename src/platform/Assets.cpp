#include "platform/Assets.h"

#include <fstream>
#include <sstream>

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
    std::optional<std::filesystem::path> best;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    {
        if (entry.is_regular_file(ec) && entry.path().stem().string() == stem)
        {
            if (!best || entry.path().filename() < best->filename())
            {
                best = entry.path();
            }
        }
    }
    return best;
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
