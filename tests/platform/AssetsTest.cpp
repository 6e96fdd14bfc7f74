#include "platform/Assets.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

// Looking a file up by its stem follows every change to its folder: files added, removed and
// replaced by a folder of their name. Both in a folder that changed long ago, whose listing is
// kept between look-ups, and in one changing now on a file system whose clock steps coarsely,
// so that the folder's time stays the same across several changes.
TEST_F(AssetsTest, LookUpsByStemFollowChangesToTheFolder)
{
    const std::filesystem::path sounds = m_dir.Path() / "Sounds";
    const auto resolved = [] {
        const std::optional<std::filesystem::path> file = Assets::Resolve("Sounds/Beep");
        return file ? file->filename().string() : std::string("(none)");
    };
    for (bool old : {true, false})
    {
        SCOPED_TRACE(old ? "a folder changed long ago" : "a folder changing now, within one clock step");
        std::filesystem::remove_all(sounds);
        std::filesystem::create_directories(sounds);
        const auto now = std::filesystem::file_time_type::clock::now();
        int minutesAgo = 600;
        const auto changed = [&] {
            // Long ago: a new time at each change, an hour or more back, as packaged folders
            // are. Now: the same time for every change.
            std::filesystem::last_write_time(sounds, old ? now - std::chrono::minutes(minutesAgo--) : now);
        };
        Write("Sounds/Other.wav", "o");
        changed();
        EXPECT_EQ(resolved(), "(none)");
        EXPECT_EQ(resolved(), "(none)") << "asked again";

        Write("Sounds/Beep.wav", "b");
        changed();
        EXPECT_EQ(resolved(), "Beep.wav");
        Write("Sounds/Beep.aif", "a");
        changed();
        EXPECT_EQ(resolved(), "Beep.aif") << "the first in name order";

        std::filesystem::remove(sounds / "Beep.aif");
        changed();
        EXPECT_EQ(resolved(), "Beep.wav");
        std::filesystem::remove(sounds / "Beep.wav");
        std::filesystem::create_directories(sounds / "Beep.wav");
        changed();
        EXPECT_EQ(resolved(), "(none)") << "a folder is no file";
        EXPECT_EQ(Assets::ReadText("Sounds/Other"), std::optional<std::string>("o"));
    }
}
