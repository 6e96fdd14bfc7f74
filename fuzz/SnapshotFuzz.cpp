// Snapshot reader fuzz target: cache snapshot files are outside bytes (files on disk). Every
// input is decoded as a snapshot (length field, gzip, JSON); inputs whose first byte is odd
// also go through the whole loader as the newest snapshot file of a data folder.
#include "backend/CacheSnapshotFile.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectDocument.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/debugging/Debugger.h"
#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/Log.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace
{

std::filesystem::path& Folder()
{
    static std::filesystem::path folder = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zorblit-snapshot-fuzz-XXXXXX").string();
        std::filesystem::path made = mkdtemp(pattern.data());
        std::filesystem::create_directories(made / "assets");
        Platform::App::SetDataPath(made);
        Platform::Assets::SetRoot(made / "assets");
        Platform::Log::SetConsoleLevel(Platform::LogLevel::Error);
        Grovik::ServerObjectFactory::RegisterType<Grovik::ServerObjectDocument>("fuzz_doc");
        return made;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::filesystem::path& folder = Folder();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto payload = Grovik::ServerCache::DecodeSnapshot(bytes))
    {
        if (!payload->Contains("cached_objects"))
        {
            std::abort();
        }
    }
    if (size > 0 && (data[0] & 1) != 0)
    {
        {
            std::ofstream out(folder / Grovik::CacheSnapshotFile::NEWEST_FILE, std::ios::binary | std::ios::trunc);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        }
        auto cache = std::make_shared<Grovik::ServerCache>(nullptr);
        cache->LoadCache();
        cache->NukeLocalCache();
    }
    return 0;
}
