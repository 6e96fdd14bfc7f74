// Builds the packaged first-start cache snapshot from readable JSON source documents:
//
//   cache_snapshot_tool OUTPUT SOURCE.json [SOURCE.json ...]
//
// Each source is a JSON array of server documents; the output is the framed snapshot the
// cache loader reads. Exits with 1 and a message on bad input; the output is then untouched.

#include "backend/CacheSnapshotBuilder.h"
#include "backend/CacheSnapshotFile.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::cerr << "usage: " << argv[0] << " OUTPUT SOURCE.json [SOURCE.json ...]\n";
        return 2;
    }
    try
    {
        Grovik::CacheSnapshotBuilder builder;
        for (int i = 2; i < argc; ++i)
        {
            std::optional<std::string> text = Grovik::CacheSnapshotFile::ReadFile(argv[i]);
            if (!text)
            {
                throw std::runtime_error(std::string(argv[i]) + ": cannot be read");
            }
            builder.AddDocuments(*text, argv[i]);
        }
        const std::string framed = builder.Build();

        const std::filesystem::path output = argv[1];
        if (output.has_parent_path())
        {
            std::filesystem::create_directories(output.parent_path());
        }
        const std::filesystem::path temporary = output.string() + ".tmp";
        {
            std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
            stream.write(framed.data(), static_cast<std::streamsize>(framed.size()));
            stream.close();
            if (!stream)
            {
                throw std::runtime_error(temporary.string() + ": cannot be written");
            }
        }
        std::filesystem::rename(temporary, output);
        std::cout << "cache snapshot: " << builder.Count() << " documents, " << framed.size() << " bytes -> "
                  << output.string() << "\n";
        return 0;
    }
    catch (const std::exception& error)
    {
        std::cerr << "cache_snapshot_tool: " << error.what() << "\n";
        return 1;
    }
}
