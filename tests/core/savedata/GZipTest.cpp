#include "core/utils/GZip.h"

#include "SaveDataFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

using Core::Utils::GZip;
using namespace SaveDataTesting;

namespace
{

std::string RandomBytes(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
    {
        c = static_cast<char>(random() & 0xFF);
    }
    return bytes;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

bool HaveGzipCommand()
{
    return std::system("gzip --version > /dev/null 2>&1") == 0;
}

const std::vector<std::pair<const char*, std::string>>& Contents()
{
    static const std::vector<std::pair<const char*, std::string>> contents = {
        {"empty", ""},
        {"one byte", "a"},
        {"bucket table", "{\"SCORE\": 12, \"HIGH_SCORE\": 40, \"LAST_DAY_PLAYED\": \"1700000000123\"}"},
        {"incompressible", RandomBytes(300000, 7)},
        {"repetitive", std::string(3000000, 'z') + "end"},
        {"nul bytes", std::string(1000, '\0')},
    };
    return contents;
}

TEST(GZipTest, CompressedMembersRoundTripAndZlibReadsThem)
{
    for (const auto& [name, content] : Contents())
    {
        SCOPED_TRACE(name);
        const std::string member = GZip::Compress(content);
        ASSERT_GE(member.size(), 18u);
        EXPECT_EQ(static_cast<unsigned char>(member[0]), 0x1f);
        EXPECT_EQ(static_cast<unsigned char>(member[1]), 0x8b);
        EXPECT_EQ(static_cast<unsigned char>(member[2]), 8) << "deflate";
        EXPECT_EQ(IndependentGunzip(member), content);
        EXPECT_EQ(GZip::Decompress(member), content);
    }
    EXPECT_EQ(GZip::Decompress(GZip::Compress("level 1", 1)), "level 1");
    EXPECT_EQ(GZip::Decompress(GZip::Compress("level 9", 9)), "level 9");
    EXPECT_THROW(GZip::Compress("x", 12), std::invalid_argument);
}

TEST(GZipTest, TheGzipCommandReadsOurMembersAndWeReadItsOwn)
{
    if (!HaveGzipCommand())
    {
        GTEST_SKIP() << "no gzip command";
    }
    TempDir dir("zorblit-gzip");
    const std::string content = Contents()[2].second + RandomBytes(5000, 3);
    WriteFile(dir.Path() / "ours.gz", GZip::Compress(content));
    std::string command = "gzip -d -c '" + (dir.Path() / "ours.gz").string() + "' > '" +
                          (dir.Path() / "ours.out").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadFile(dir.Path() / "ours.out"), content);

    // The command's own member carries a file name and a time stamp in its header.
    WriteFile(dir.Path() / "theirs.txt", content);
    command = "gzip -9 -k '" + (dir.Path() / "theirs.txt").string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(GZip::Decompress(ReadFile(dir.Path() / "theirs.txt.gz")), content);
}

TEST(GZipTest, AnythingButOneWholeMemberIsRefused)
{
    const std::string content = "{\"SCORE\": 12, \"HIGH_SCORE\": 40}";
    const std::string member = GZip::Compress(content);
    auto flipped = [&](size_t position)
    {
        std::string copy = member;
        copy[position] = static_cast<char>(copy[position] ^ 0x55);
        return copy;
    };
    std::string zlibStream(compressBound(static_cast<uLong>(content.size())), '\0');
    uLongf zlibSize = static_cast<uLongf>(zlibStream.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(zlibStream.data()), &zlibSize,
                       reinterpret_cast<const Bytef*>(content.data()), static_cast<uLong>(content.size())),
              Z_OK);
    zlibStream.resize(zlibSize);

    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"magic only", member.substr(0, 2)},
        {"header only", member.substr(0, 10)},
        {"cut in the data", member.substr(0, member.size() / 2)},
        {"cut in the trailer", member.substr(0, member.size() - 1)},
        {"wrong magic", flipped(0)},
        {"wrong method", flipped(2)},
        {"corrupt checksum", flipped(member.size() - 6)},
        {"corrupt length", flipped(member.size() - 2)},
        {"bytes after the member", member + "x"},
        {"two members", member + member},
        {"a zlib stream", zlibStream},
        {"plain text", content},
    };
    for (const auto& [name, bytes] : cases)
    {
        EXPECT_FALSE(GZip::Decompress(bytes).has_value()) << name;
    }
    EXPECT_EQ(GZip::Decompress(member), content);
}

TEST(GZipTest, DecompressionStopsAtTheOutputLimit)
{
    const std::string content(100000, 'q');
    const std::string member = GZip::Compress(content);
    EXPECT_EQ(GZip::Decompress(member, content.size()), content);
    EXPECT_FALSE(GZip::Decompress(member, content.size() - 1).has_value());
    EXPECT_FALSE(GZip::Decompress(member, 0).has_value());
    EXPECT_EQ(GZip::Decompress(GZip::Compress(""), 0), "");

    // A small member that unpacks to far more than the limit (a "bomb") is refused.
    const std::string bomb = GZip::Compress(std::string(32u * 1024u * 1024u, '\0'));
    EXPECT_LT(bomb.size(), 100000u);
    EXPECT_FALSE(GZip::Decompress(bomb, 1024u * 1024u).has_value());
    EXPECT_EQ(GZip::Decompress(bomb, 32u * 1024u * 1024u)->size(), 32u * 1024u * 1024u);
}

} // namespace
