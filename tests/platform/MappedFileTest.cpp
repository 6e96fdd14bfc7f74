/*
 * Writes a large binary file, an empty file and a directory into a temporary folder, then runs one
 * table of cases through MappedFile::Open, including a name that was never created.
 */
#include "platform/MappedFile.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using Platform::MappedFile;

// A mapping holds the file's bytes exactly; what is no readable regular file gives no mapping
// and a reason naming it.
TEST(MappedFileTest, MapsRegularFilesWholeAndRefusesTheRest)
{
    TempDir folder("zorblit-mapped");
    std::string binary;
    // 13 shares no factor with 256, so the pattern passes through all 256 byte values, zero
    // included, before it repeats.
    for (int i = 0; i < 70000; ++i)
    {
        binary.push_back(static_cast<char>((i * 13) % 256));
    }
    std::ofstream(folder.Path() / "data.bin", std::ios::binary) << binary;
    std::ofstream(folder.Path() / "empty.bin", std::ios::binary).flush();
    std::filesystem::create_directories(folder.Path() / "sub");

    struct Case
    {
        const char* name;
        bool maps;
        std::string bytes;
    };
    for (const Case& c : {Case{"data.bin", true, binary}, Case{"empty.bin", true, ""}, Case{"missing.bin", false, ""},
                          Case{"sub", false, ""}})
    {
        SCOPED_TRACE(c.name);
        std::string error;
        const auto mapped = MappedFile::Open(folder.Path() / c.name, error);
        ASSERT_EQ(mapped != nullptr, c.maps) << error;
        if (mapped)
        {
            // The string is built from pointer and size, so zero bytes in the data do not cut the
            // comparison short.
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(mapped->Bytes().data()), mapped->Bytes().size()), c.bytes);
        }
        else
        {
            EXPECT_NE(error.find(c.name), std::string::npos) << error;
        }
    }
}
