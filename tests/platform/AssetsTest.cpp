#include "platform/Assets.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

using Platform::Assets;

namespace
{

class AssetsTest : public ::testing::Test
{
protected:
    void SetUp() override { Assets::SetRoot(m_dir.Path()); }
    void TearDown() override { Assets::SetRoot("/nonexistent/zorblit-test-assets"); }

    void Write(const std::string& relative, const std::string& bytes) const
    {
        const std::filesystem::path file = m_dir.Path() / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    TempDir m_dir{"zorblit-assets"};
};

} // namespace

// A file comes back byte for byte whatever its size and content, by its path with or without
// its extension; nothing comes back for what is not a packaged file.
TEST_F(AssetsTest, ReadTextGivesTheWholeFileOrNothing)
{
    std::string binary;
    for (int i = 0; i < 300000; ++i)
    {
        binary.push_back(static_cast<char>((i * 7) % 256)); // NUL and every other byte
    }
    Write("Sounds/long.wav", binary);
    Write("Configs/empty.json", "");
    Write("Configs/Localisation/Localisation_en.txt", "hello");
    std::filesystem::create_directories(m_dir.Path() / "Folder");

    struct Case
    {
        const char* path;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"Sounds/long.wav", binary},
        {"Configs/empty.json", std::string()},
        {"Configs/Localisation/Localisation_en", std::string("hello")},
        {"Configs/missing.json", std::nullopt},
        {"Folder", std::nullopt},
        {"../outside.txt", std::nullopt},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const std::optional<std::string> text = Assets::ReadText(c.path);
        ASSERT_EQ(text.has_value(), c.expected.has_value());
        if (text)
        {
            EXPECT_EQ(text->size(), c.expected->size());
            EXPECT_TRUE(*text == *c.expected);
        }
    }
}
