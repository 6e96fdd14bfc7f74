#include "ui/GameFlowFixture.h"

#include "support/SqlFile.h"

#include "platform/Preferences.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>

namespace
{

// Every row of the preferences file as key -> value text, through a connection of its own;
// float rows (whose text the database and the view spell differently) as "float".
std::map<std::string, std::string> RowsOnDisk(const std::filesystem::path& file)
{
    std::map<std::string, std::string> rows;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT key, CASE kind WHEN 'float' THEN 'float' ELSE value END FROM preferences", -1, &statement, nullptr) == SQLITE_OK)
    {
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            const unsigned char* key = sqlite3_column_text(statement, 0);
            const unsigned char* value = sqlite3_column_text(statement, 1);
            rows[key != nullptr ? reinterpret_cast<const char*>(key) : ""] =
                value != nullptr ? reinterpret_cast<const char*>(value) : "";
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

class ZorblitBootstrapSavesTest : public GameFlowFixture
{
protected:
    ZorblitBootstrapSavesTest() : GameFlowFixture("zorblit-bootstrap-saves") {}

    std::filesystem::path File() const { return m_dir->Path() / Platform::Preferences::FILE_NAME; }
};

} // namespace

// A first start saves the sessions count, the started quests, the backend's environment and
// cache bookkeeping and more while the first scene is created: all of it reaches the disk in
// one transaction when the creation ends, and nothing of it before (a start cut short there
// starts again from a file without it).
TEST_F(ZorblitBootstrapSavesTest, TheStartUpSavesReachTheDiskInOneTransactionWhenTheFirstSceneStands)
{
    CacheAllPackagedContent();
    Platform::Preferences& shared = Platform::Preferences::Shared();
    shared.Save();
    const uint32_t before = ChangeCounter(File());
    const std::map<std::string, std::string> rowsBefore = RowsOnDisk(File());

    ASSERT_NE(ZorblitBootstrap::CreateFirstScene(), nullptr);

    EXPECT_EQ(ChangeCounter(File()), before + 1);
    const std::map<std::string, std::string> rows = RowsOnDisk(File());
    EXPECT_GT(rows.size(), rowsBefore.size());
    EXPECT_EQ(rows.count("sessions_since_update"), 1u);
    // What the start-up left in the view is what the file holds.
    EXPECT_FALSE(shared.HasPendingChanges());
    for (const auto& [key, value] : rows)
    {
        EXPECT_TRUE(shared.HasKey(key)) << key;
        if (value != "float")
        {
            EXPECT_EQ(shared.GetStoredText(key).value_or("<none>"), value) << key;
        }
    }

    // The frames after it save as they go, each save its own transaction as before.
    Frames(3);
    shared.SetInt("after the start", 1);
    shared.Save();
    EXPECT_EQ(RowsOnDisk(File()).count("after the start"), 1u);
}
