/*
 * Exercises a key-value store of ints, floats and strings kept in an SQLite file, from plain round
 * trips to a writer process killed while it saves. The usual path is to open a store in a block,
 * change keys, save or not, let the block close it, then open the same path again and check what
 * reached the disk. Where the getters can't show enough, the file is examined from outside: its
 * rows through a read-only connection, its raw bytes, or its change counter. Files come from the
 * fixture's own directory, but the shared store is process-wide, so tests that open it also close
 * it.
 */
#include "platform/Preferences.h"

#include "support/SqlFile.h"
#include "support/KilledWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cfloat>
#include <climits>
#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>

using Platform::Preferences;
using Platform::StorageError;

namespace
{

// Every row of a query, its columns as text joined by "|".
std::vector<std::string> QueryRows(const std::filesystem::path& file, const std::string& sql)
{
    std::vector<std::string> rows;
    // Both handles start as null because the clean-up below runs on every path, and SQLite accepts
    // null in both finalize and close.
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    // Opened read-only, so a query can neither create a missing file nor change the bytes and
    // counters the tests compare. The statement is prepared only if the open succeeded.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
    {
        while (sqlite3_step(statement) == SQLITE_ROW)
        {
            std::string row;
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
            {
                // SQLite returns a null pointer for an SQL NULL, and constructing a std::string
                // from null is undefined, hence the check below. The text belongs to the statement
                // and is valid only until the next step, so it is copied into the row at once.
                const unsigned char* text = sqlite3_column_text(statement, column);
                row += (column > 0 ? "|" : "") +
                       std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
            }
            rows.push_back(row);
        }
    }
    else
    {
        // Records a failure without leaving the function, so the handles are still released. The
        // caller then gets no rows, and a check that expects an empty result can't hide a broken
        // query.
        ADD_FAILURE() << "query failed: " << sqlite3_errmsg(db);
    }
    // The statement has to go first: sqlite3_close refuses with SQLITE_BUSY while a statement is
    // still open, and the connection would leak.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Reads the whole file in binary mode, so two results can be compared byte for byte. A file that
// can't be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// GoogleTest builds a new fixture object for each test, so each has its own m_dir. Stores declared
// in a test body are destroyed before this member, which means they close while their directory is
// still held.
class PreferencesTest : public ::testing::Test
{
protected:
    // Only names the path. The file comes into being when a test first opens a Preferences on it.
    std::filesystem::path File() const { return m_dir.Path() / "preferences.db"; }

    TempDir m_dir;
};

// Runs the same checks twice, on the store that was just filled and on a second one opened from
// the file, so a value that is right in memory but altered by storage is caught.
TEST_F(PreferencesTest, ValuesOfEveryKindSurviveSaveAndReopen)
{
    const std::string longText(100000, 'x');
    // The explicit length keeps all three bytes. Built from the literal alone, the string would
    // stop at the NUL and be just "a".
    const std::string withNul("a\0b", 3);
    // Covers both ends of the int range, and the empty string as a valid key. All three kinds
    // share one key space, so no name may appear in two of these lists, or the later set would
    // replace the earlier value.
    const std::vector<std::pair<std::string, int>> ints = {
        {"zero", 0}, {"minus", -1}, {"min", INT_MIN}, {"max", INT_MAX}, {"", 42}};
    // Every float, denormals and infinities included, fits exactly in the double SQLite uses for
    // reals, so the checks can ask for exact equality even for 0.1f.
    const std::vector<std::pair<std::string, float>> floats = {
        {"tenth", 0.1f},
        {"negative zero", -0.0f},
        {"denormal", std::numeric_limits<float>::denorm_min()},
        {"largest", FLT_MAX},
        {"inf", std::numeric_limits<float>::infinity()},
        {"-inf", -std::numeric_limits<float>::infinity()}};
    // The quoted entries would end a statement early if keys or values were pasted into SQL text;
    // they must come back as ordinary data. The others test multi-byte characters, an embedded NUL
    // and a length of 100000.
    const std::vector<std::pair<std::string, std::string>> strings = {
        {"empty", ""},
        {"quote'); DROP TABLE preferences; --", "'); DELETE FROM preferences; --"},
        {"unicode \xC3\xA9\xE2\x82\xAC", "\xF0\x9F\x8E\xB1 ball"},
        {"nul", withNul},
        {"long", longText}};

    auto check = [&](const Preferences& prefs)
    {
        for (const auto& [key, value] : ints)
        {
            EXPECT_TRUE(prefs.HasKey(key)) << key;
            // The default 7 is none of the listed values, so a missing key can't pass as a stored
            // one.
            EXPECT_EQ(prefs.GetInt(key, 7), value) << key;
        }
        for (const auto& [key, value] : floats)
        {
            float read = prefs.GetFloat(key, 7.0f);
            EXPECT_EQ(read, value) << key;
            // Since -0.0f equals 0.0f, the comparison above would accept a lost sign; only signbit
            // tells them apart.
            EXPECT_EQ(std::signbit(read), std::signbit(value)) << key;
        }
        // NaN is unequal even to itself, so it can't go through the loop's equality check. The
        // default 7.0f is not NaN, so a missing key fails here.
        EXPECT_TRUE(std::isnan(prefs.GetFloat("nan", 7.0f)));
        for (const auto& [key, value] : strings)
        {
            EXPECT_EQ(prefs.GetString(key, "default"), value) << key;
        }
    };

    {
        Preferences prefs(File());
        for (const auto& [key, value] : ints)
        {
            prefs.SetInt(key, value);
        }
        for (const auto& [key, value] : floats)
        {
            prefs.SetFloat(key, value);
        }
        // SQLite stores NULL when given a NaN as a real, so this value could be lost in the file
        // where the other floats are kept.
        prefs.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        for (const auto& [key, value] : strings)
        {
            prefs.SetString(key, value);
        }
        check(prefs);
        prefs.Save();
        EXPECT_FALSE(prefs.HasPendingChanges());
    }
    Preferences reopened(File());
    check(reopened);
    EXPECT_FALSE(reopened.HasKey("missing"));
    EXPECT_EQ(reopened.GetInt("missing", 3), 3);
    EXPECT_EQ(reopened.GetFloat("missing", 2.5f), 2.5f);
    EXPECT_EQ(reopened.GetString("missing", "d"), "d");
}

// Reads never convert between kinds. The values are chosen to tempt a conversion: int 5 could be
// read as 5.0 and the text "12" as a number, yet each mismatched getter returns its default.
TEST_F(PreferencesTest, AKeyReadAsAnotherKindGivesTheDefault)
{
    {
        Preferences prefs(File());
        prefs.SetInt("i", 5);
        prefs.SetFloat("f", 1.5f);
        prefs.SetString("s", "12");
        prefs.SetInt("replaced", 1);
        // A key holds one value of one kind, so setting a string replaces the int 1 instead of
        // standing beside it. GetInt on this key gives its default after reopening.
        prefs.SetString("replaced", "now text");
        prefs.Save();
    }
    Preferences prefs(File());
    EXPECT_EQ(prefs.GetFloat("i", -1.0f), -1.0f);
    EXPECT_EQ(prefs.GetString("i", "d"), "d");
    EXPECT_EQ(prefs.GetInt("f", -1), -1);
    EXPECT_EQ(prefs.GetString("f", "d"), "d");
    EXPECT_EQ(prefs.GetInt("s", -1), -1);
    EXPECT_EQ(prefs.GetFloat("s", -1.0f), -1.0f);
    EXPECT_EQ(prefs.GetInt("replaced", -1), -1);
    EXPECT_EQ(prefs.GetString("replaced"), "now text");
    // The stored value is untouched by a mismatched read.
    EXPECT_EQ(prefs.GetInt("i"), 5);
    EXPECT_TRUE(prefs.HasKey("s"));
}

// Goes through three open-and-close rounds on one file: deletes that are dropped, a saved
// DeleteKey, and a saved DeleteAll followed by a set. Each round relies on what the one before
// left on disk.
TEST_F(PreferencesTest, DeletesReachTheDiskOnlyWithSave)
{
    {
        Preferences prefs(File());
        prefs.SetInt("a", 1);
        prefs.SetInt("b", 2);
        prefs.SetString("c", "three");
        prefs.Save();
        prefs.DeleteKey("a");
        prefs.DeleteAll();
        // Pending deletes already show in reads from this store, although the file still holds all
        // three rows.
        EXPECT_FALSE(prefs.HasKey("b"));
        EXPECT_EQ(prefs.GetString("c", "gone"), "gone");
        // Closed without saving: the deletes are lost like any other change.
    }
    {
        Preferences prefs(File());
        EXPECT_EQ(prefs.GetInt("a"), 1);
        EXPECT_EQ(prefs.GetInt("b"), 2);
        prefs.DeleteKey("a");
        // Deleting a key the file has never held is allowed and must not disturb the delete of "a"
        // saved with it.
        prefs.DeleteKey("never stored");
        EXPECT_FALSE(prefs.HasKey("a"));
        prefs.Save();
    }
    {
        Preferences prefs(File());
        EXPECT_FALSE(prefs.HasKey("a"));
        EXPECT_EQ(prefs.GetInt("b"), 2);
        prefs.DeleteAll();
        prefs.SetInt("after", 9); // a set after DeleteAll survives it
        prefs.Save();
    }
    Preferences prefs(File());
    EXPECT_FALSE(prefs.HasKey("b"));
    EXPECT_FALSE(prefs.HasKey("c"));
    EXPECT_EQ(prefs.GetInt("after"), 9);
}

// Covers both forms of an unsaved change, a new key and a new value for a saved key. The first
// must be absent after reopening and the second must have its old value back.
TEST_F(PreferencesTest, ChangesAfterTheLastSaveAreLostWhenClosedWithoutSave)
{
    {
        Preferences prefs(File());
        prefs.SetInt("saved", 1);
        prefs.SetString("overwritten", "old");
        prefs.Save();
        prefs.SetInt("unsaved", 2);
        prefs.SetString("overwritten", "new");
        EXPECT_TRUE(prefs.HasPendingChanges());
    }
    Preferences prefs(File());
    EXPECT_EQ(prefs.GetInt("saved"), 1);
    EXPECT_FALSE(prefs.HasKey("unsaved"));
    EXPECT_EQ(prefs.GetString("overwritten"), "old");
}

// Fixes the on-disk layout, which other tests here also write by hand: a change of table name,
// column or kind word breaks files that already exist.
TEST_F(PreferencesTest, TheFileIsOnePlainTableOfKeysKindsAndValues)
{
    {
        Preferences prefs(File());
        prefs.SetInt("level", 12);
        prefs.SetFloat("volume", 0.5f);
        prefs.SetString("name", "ball");
        prefs.Save();
    }
    // typeof shows how SQLite stored each value, so an int saved as text would be noticed even
    // though both print as 12. The volume 0.5 is exact in binary and prints as "0.5"; a float such
    // as 0.1f would print with extra digits.
    std::vector<std::string> rows = QueryRows(
        File(), "SELECT key, kind, typeof(value), value FROM preferences ORDER BY key");
    EXPECT_EQ(rows, (std::vector<std::string>{"level|int|integer|12", "name|string|text|ball",
                                              "volume|float|real|0.5"}));
}

// Follows one file from empty to its first save, then checks which later actions may touch its
// bytes. The steps build on each other, so their order matters.
TEST_F(PreferencesTest, OpeningWritesNothingAndTheFirstSaveIsOneTransaction)
{
    std::filesystem::path journal = File();
    // SQLite names its rollback journal after the database file plus this suffix. Appending with
    // += keeps it in the same folder; the / operator would make it a path below the file.
    journal += "-journal";
    {
        // A new file: nothing but an empty file until the first save.
        Preferences prefs(File());
        EXPECT_TRUE(std::filesystem::exists(File()));
        EXPECT_EQ(std::filesystem::file_size(File()), 0u);
        EXPECT_FALSE(prefs.HasPendingChanges());
        // Deleting a key no row holds changes nothing.
        prefs.DeleteKey("never set");
        EXPECT_FALSE(prefs.HasPendingChanges());
        prefs.Save();
    }
    EXPECT_EQ(std::filesystem::file_size(File()), 0u);
    {
        // Closed again without a change: still usable, still empty.
        Preferences prefs(File());
        EXPECT_FALSE(prefs.HasKey("level"));
        prefs.SetInt("level", 3);
        prefs.SetString("name", "ball");
        prefs.Save();
        // In SQLite's default journal mode the journal is removed at commit, so its absence shows
        // that no transaction was left open.
        EXPECT_FALSE(std::filesystem::exists(journal));
    }
    // Table, format stamp and both values in the one transaction of the first save.
    EXPECT_EQ(ChangeCounter(File()), 1u);
    EXPECT_EQ(QueryRows(File(), "PRAGMA user_version"), std::vector<std::string>{"1"});
    EXPECT_EQ(QueryRows(File(), "SELECT key, value FROM preferences ORDER BY key"),
              (std::vector<std::string>{"level|3", "name|ball"}));

    // Reopening a file in use, and setting keys to the values they hold, leaves it
    // byte-identical; a value that differs, if only in the sign of a zero, is written.
    const std::string saved = ReadFile(File());
    {
        Preferences prefs(File());
        EXPECT_EQ(prefs.GetInt("level"), 3);
        prefs.SetInt("level", 3);
        prefs.SetString("name", "ball");
        EXPECT_FALSE(prefs.HasPendingChanges());
        prefs.Save();
    }
    EXPECT_EQ(ReadFile(File()), saved);
    {
        Preferences prefs(File());
        prefs.SetFloat("zero", 0.0f);
        prefs.Save();
        // The two zeros compare equal, so a plain == against the held value would take this for no
        // change and drop the new sign.
        prefs.SetFloat("zero", -0.0f);
        EXPECT_TRUE(prefs.HasPendingChanges());
        // The key held the int 3. The text "3" looks the same when printed, but the kind differs,
        // so it must be written.
        prefs.SetString("level", "3");
        prefs.Save();
    }
    {
        Preferences prefs(File());
        EXPECT_TRUE(std::signbit(prefs.GetFloat("zero", 1.0f)));
        EXPECT_EQ(prefs.GetString("level"), "3") << "another kind is another value";
    }

    // Our table without the format stamp (made by hand) opens as it is and gets the stamp with
    // the next save.
    const std::filesystem::path unstamped = m_dir.Path() / "unstamped.db";
    RunSql(unstamped, "CREATE TABLE preferences(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
                      "INSERT INTO preferences VALUES('a', 'int', 3);");
    // Taken before the store opens the file, so the comparison after the first block shows that
    // opening alone adds no stamp.
    const std::string handMade = ReadFile(unstamped);
    {
        Preferences prefs(unstamped);
        EXPECT_EQ(prefs.GetInt("a"), 3);
    }
    EXPECT_EQ(ReadFile(unstamped), handMade);
    {
        Preferences prefs(unstamped);
        prefs.SetInt("b", 4);
        prefs.Save();
    }
    EXPECT_EQ(QueryRows(unstamped, "PRAGMA user_version"), std::vector<std::string>{"1"});
    EXPECT_EQ(Preferences(unstamped).GetInt("b"), 4);
}

// A row counts only if its kind is known and its value has a storage type and range that fit it.
// Anything else is hidden from the typed reads but stays in the file until it is overwritten or
// deleted.
TEST_F(PreferencesTest, RowsWrittenByHandAreReadWhenSoundAndOtherwiseIgnored)
{
    {
        Preferences prefs(File());
        prefs.SetInt("first", 1);
        prefs.Save();
    }
    // The value column has no declared type, so SQLite keeps each value as typed here and '12'
    // stays text. An integer 3 is accepted as a float. 4294967296 is 2 to the 32nd, which cut to
    // 32 bits would read as 0, and 1e300 is far above the largest float, about 3.4e38; both are
    // ignored instead of being squeezed in.
    RunSql(File(), "INSERT INTO preferences VALUES('whole', 'float', 3);"
                   "INSERT INTO preferences VALUES('text int', 'int', '12');"
                   "INSERT INTO preferences VALUES('too big', 'int', 4294967296);"
                   "INSERT INTO preferences VALUES('huge float', 'float', 1e300);"
                   "INSERT INTO preferences VALUES('number text', 'string', 5);"
                   "INSERT INTO preferences VALUES('flag', 'bool', 1);");
    {
        Preferences prefs(File());
        EXPECT_EQ(prefs.GetFloat("whole"), 3.0f);
        for (const char* key : {"text int", "too big", "huge float", "number text", "flag"})
        {
            EXPECT_FALSE(prefs.HasKey(key)) << key;
        }
        // What an ignored row holds is still there to be copied before it is overwritten.
        EXPECT_EQ(prefs.GetStoredText("text int"), "12");
        // The stored text is given whatever the kind says: the integer 5 under kind 'string' comes
        // back as "5", while a key with no row gives nullopt.
        EXPECT_EQ(prefs.GetStoredText("number text"), "5");
        EXPECT_EQ(prefs.GetStoredText("whole"), "3");
        EXPECT_EQ(prefs.GetStoredText("missing"), std::nullopt);
        prefs.SetInt("text int", 12);
        // HasKey is false for this row, yet the delete has to count as a change. A store that
        // skipped keys it can't read would leave the row behind forever.
        prefs.DeleteKey("flag");
        prefs.Save();
    }
    Preferences prefs(File());
    EXPECT_EQ(prefs.GetInt("text int"), 12);
    EXPECT_TRUE(QueryRows(File(), "SELECT * FROM preferences WHERE key = 'flag'").empty())
        << "DeleteKey removes an unreadable row";
}

// Checks that a save is all or nothing on disk and can be repeated. The failing trigger is added
// after the store has opened the file and removed later, so one store object sees both the failure
// and the recovery.
TEST_F(PreferencesTest, AFailedSaveWritesNothingAndKeepsTheChangesPending)
{
    Preferences prefs(File());
    prefs.SetInt("a", 1);
    prefs.SetInt("b", 1);
    prefs.SetInt("c", 1);
    prefs.Save();

    // The write fails half way through the changes, after "a" went in.
    RunSql(File(), "CREATE TRIGGER fail_b BEFORE INSERT ON preferences WHEN NEW.key = 'b' "
                   "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    // Three changes are pending: "a" can be written, the trigger aborts "b", and "c" is to be
    // deleted. If the changes before the abort were kept, the file would hold a=2 with b=1.
    prefs.SetInt("a", 2);
    prefs.SetInt("b", 2);
    prefs.DeleteKey("c");
    try
    {
        prefs.Save();
        FAIL() << "Save did not report the failure";
    }
    catch (const StorageError& error)
    {
        EXPECT_NE(std::string(error.what()).find(File().string()), std::string::npos) << error.what();
        // The trigger's own text must come through, so the reason SQLite gave reaches whoever
        // reads the error along with the path.
        EXPECT_NE(std::string(error.what()).find("disk is full"), std::string::npos) << error.what();
        EXPECT_EQ(error.Path(), File());
    }
    EXPECT_TRUE(prefs.HasPendingChanges());
    EXPECT_EQ(prefs.GetInt("a"), 2);
    {
        // A second store reads the file itself, while prefs goes on showing its pending values.
        // All three keys must still have the 1 from the first save.
        Preferences onDisk(File());
        EXPECT_EQ(onDisk.GetInt("a"), 1);
        EXPECT_EQ(onDisk.GetInt("b"), 1);
        EXPECT_EQ(onDisk.GetInt("c"), 1);
    }

    RunSql(File(), "DROP TRIGGER fail_b");
    // No key is set again before this save: what the failed one left pending is enough to write
    // both values and the delete.
    prefs.Save();
    EXPECT_FALSE(prefs.HasPendingChanges());
    Preferences onDisk(File());
    EXPECT_EQ(onDisk.GetInt("a"), 2);
    EXPECT_EQ(onDisk.GetInt("b"), 2);
    EXPECT_FALSE(onDisk.HasKey("c"));
}

// Covers paths where no database can be opened. The error must carry the exact path, both through
// Path() and in its message.
TEST_F(PreferencesTest, UnusableLocationsAreReportedWithThePath)
{
    const std::filesystem::path plainFile = m_dir.Path() / "plain";
    std::ofstream(plainFile) << "just text";
    const std::filesystem::path notDatabase = m_dir.Path() / "garbage.db";
    // Long enough to fill SQLite's 100-byte file header, but without the signature a database
    // starts with, so it is rejected for its content and not taken for an empty new file.
    const std::string garbage(4096, 'z');
    std::ofstream(notDatabase) << garbage;
    const std::filesystem::path folder = m_dir.Path() / "folder.db";
    std::filesystem::create_directory(folder);

    const std::vector<std::pair<std::string, std::filesystem::path>> cases = {
        {"folder under a regular file", plainFile / "data" / "preferences.db"},
        {"file that is not a database", notDatabase},
        {"file that is a folder", folder}};
    for (const auto& [name, path] : cases)
    {
        try
        {
            Preferences prefs(path);
            // ADD_FAILURE lets the loop go on to the remaining cases, where FAIL would leave the
            // test at the first one.
            ADD_FAILURE() << name << ": opened";
        }
        catch (const StorageError& error)
        {
            EXPECT_EQ(error.Path(), path) << name;
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos)
                << name << ": " << error.what();
        }
    }
    EXPECT_EQ(ReadFile(notDatabase), garbage) << "a foreign file is left as it was";
}

// Refuses a valid database whose tables aren't exactly ours, and does so before anything is
// written to it, so a wrong path can't damage another program's data.
TEST_F(PreferencesTest, ADatabaseOfAnotherProgramIsRefusedAndLeftByteIdentical)
{
    struct Case
    {
        const char* name;
        const char* sql;
        // Text the error message must contain. It ties each refusal to its own cause, such as the
        // foreign table's name or the columns found, so a case refused for another reason still
        // fails.
        const char* reason;
    };
    // The cases come ever closer to our table: first no such table, then one with other columns,
    // the right one beside a stranger, and the right columns without the primary key. The last one
    // differs in journal mode, which SQLite records in the file and which opening must not switch
    // back.
    const Case cases[] = {
        {"other tables only", "CREATE TABLE scores(id INTEGER, points INTEGER); INSERT INTO scores VALUES(1, 2);",
         "'scores'"},
        {"a preferences table of another shape",
         "PRAGMA user_version=7; CREATE TABLE preferences(name TEXT, data BLOB);", "(name, data)"},
        {"our table beside others",
         "CREATE TABLE preferences(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value); CREATE TABLE x(y);", "'x'"},
        {"no primary key", "CREATE TABLE preferences(key TEXT, kind TEXT NOT NULL, value);", "keyed by key"},
        {"a database in another journal mode", "PRAGMA journal_mode=WAL; CREATE TABLE t(a);", "'t'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::filesystem::path file = m_dir.Path() / (std::string(c.name) + ".db");
        RunSql(file, c.sql);
        // Read after the SQL has run, so the comparison at the end of the loop covers only what
        // the attempt to open did.
        const std::string before = ReadFile(file);
        try
        {
            Preferences prefs(file);
            ADD_FAILURE() << "opened";
        }
        catch (const StorageError& error)
        {
            const std::string message = error.what();
            EXPECT_NE(message.find(file.string()), std::string::npos) << message;
            EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        }
        EXPECT_EQ(ReadFile(file), before);
    }

    // Our own file, with a trigger or an index someone added, still opens.
    const std::filesystem::path ours = m_dir.Path() / "ours.db";
    // An index belongs to our table and adds no table of its own, so it is no reason for refusal,
    // unlike the extra table x above.
    RunSql(ours, "CREATE TABLE preferences(key TEXT PRIMARY KEY, kind TEXT NOT NULL, value);"
                 "CREATE INDEX by_kind ON preferences(kind);"
                 "INSERT INTO preferences VALUES('a', 'int', 3);");
    Preferences prefs(ours);
    EXPECT_EQ(prefs.GetInt("a"), 3);
}

// A store that can't be saved is refused when it is opened, so the problem doesn't wait for the
// first save to show up.
TEST_F(PreferencesTest, AReadOnlyFolderOrFileIsRefused)
{
    if (::geteuid() == 0)
    {
        GTEST_SKIP() << "running as root, where permissions do not stop writes";
    }
    const std::filesystem::path readOnlyFolder = m_dir.Path() / "locked";
    {
        // Opened once while writing is still allowed, to create the folder and the file in it.
        // After the permissions change neither could be made.
        Preferences prefs(readOnlyFolder / "preferences.db");
    }
    const std::filesystem::path readOnlyFile = m_dir.Path() / "locked-file.db";
    {
        Preferences prefs(readOnlyFile);
    }
    // Execute permission keeps the folder searchable, so the file inside can still be reached.
    // Without write permission no entry can be added, which SQLite needs for its journal, so the
    // store is refused even though this file's own permissions are unchanged.
    std::filesystem::permissions(readOnlyFolder, std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::owner_exec);
    std::filesystem::permissions(readOnlyFile, std::filesystem::perms::owner_read);
    for (const std::filesystem::path& path :
         {readOnlyFolder / "preferences.db", readOnlyFolder / "new" / "preferences.db", readOnlyFile})
    {
        // Covers in turn a file in a locked folder, a new folder that would have to be made there,
        // and a locked file in a writable folder.
        EXPECT_THROW(Preferences prefs(path), StorageError) << path;
    }
}

// Needs no shared store open at its start and leaves none open at its end, since that state
// outlives a single test.
TEST_F(PreferencesTest, TheSharedStoreLivesInTheDataFolderAndSavesWhenClosed)
{
    EXPECT_FALSE(Preferences::IsSharedOpen());
    EXPECT_THROW(Preferences::Shared(), std::logic_error);

    const std::filesystem::path dataFolder = m_dir.Path() / "data";
    Preferences::OpenShared(dataFolder);
    EXPECT_TRUE(std::filesystem::exists(dataFolder / "preferences.db"));
    Preferences::Shared().SetInt("permissions_asked", 1);
    // There was no Save call: closing writes the pending change, unlike a store of one's own,
    // which drops it when destroyed.
    Preferences::CloseShared();
    EXPECT_FALSE(Preferences::IsSharedOpen());

    Preferences::OpenShared(dataFolder);
    EXPECT_EQ(Preferences::Shared().GetInt("permissions_asked"), 1);
    Preferences::Shared().SetInt("second", 2);
    // Opening again (another folder) saves and closes the one that was open.
    Preferences::OpenShared(m_dir.Path() / "other");
    EXPECT_FALSE(Preferences::Shared().HasKey("permissions_asked"));
    Preferences::CloseShared();
    // "second" was set just before the other folder was opened and never saved explicitly, so
    // finding it here shows that the switch wrote it to the old file.
    EXPECT_EQ(Preferences(dataFolder / "preferences.db").GetInt("second"), 2);

    const std::filesystem::path plainFile = m_dir.Path() / "plain";
    std::ofstream(plainFile) << "x";
    // The data folder is a regular file here, so no database can be made below it. A failed open
    // must leave no half-made shared store behind.
    EXPECT_THROW(Preferences::OpenShared(plainFile), StorageError);
    EXPECT_FALSE(Preferences::IsSharedOpen());
}

// Saves of the shared store inside a gathering: one transaction at the end of the outermost,
// and until then the file as a crash there would leave it: the last saved values, whole.
TEST_F(PreferencesTest, SharedSavesInsideAGatheringReachTheDiskInOneTransactionAtItsEnd)
{
    const std::filesystem::path dataFolder = m_dir.Path() / "data";
    const std::filesystem::path file = dataFolder / Preferences::FILE_NAME;
    Preferences::OpenShared(dataFolder);
    // This reference is used only while the same store stays shared. The later blocks that close
    // or replace it call Shared() again instead.
    Preferences& shared = Preferences::Shared();
    shared.SetInt("sessions", 1);
    shared.Save();
    // Baseline for the counter checks: unchanged while saves are gathered, before + 1 after
    // SaveNow, and before + 2 once the outermost gathering ends.
    const uint32_t before = ChangeCounter(file);
    {
        Preferences::SharedSaveGathering gathering;
        shared.SetInt("sessions", 2);
        shared.Save();
        {
            // The end of this inner gathering must write nothing; only the outermost one does, as
            // the counter check below it shows.
            Preferences::SharedSaveGathering inner;
            shared.SetString("quest", "started");
            shared.Save();
        }
        // Deleting and setting one key within the gathering leaves only the last state, so
        // sessions is written as 3.
        shared.DeleteKey("sessions");
        shared.SetInt("sessions", 3);
        shared.Save();
        EXPECT_TRUE(shared.HasPendingChanges());
        EXPECT_EQ(ChangeCounter(file), before);
        EXPECT_EQ(QueryRows(file, "SELECT key, value FROM preferences ORDER BY key"), std::vector<std::string>{"sessions|1"});
        // SaveNow writes what is pending at once.
        shared.SetInt("now", 1);
        shared.SaveNow();
        EXPECT_EQ(ChangeCounter(file), before + 1);
        EXPECT_EQ(QueryRows(file, "SELECT key, value FROM preferences ORDER BY key"),
                  (std::vector<std::string>{"now|1", "quest|started", "sessions|3"}));
        shared.SetInt("sessions", 4);
        shared.Save();
        // A store that is not the shared one saves at once.
        Preferences own(m_dir.Path() / "own.db");
        own.SetInt("a", 1);
        own.Save();
        EXPECT_EQ(Preferences(m_dir.Path() / "own.db").GetInt("a"), 1);

        // The set of sessions to 4 is still waiting: saving the separate store neither wrote it
        // nor touched the shared file's counter.
        EXPECT_TRUE(shared.HasPendingChanges());
        EXPECT_EQ(ChangeCounter(file), before + 1);
    }
    EXPECT_FALSE(shared.HasPendingChanges());
    EXPECT_EQ(ChangeCounter(file), before + 2);
    EXPECT_EQ(QueryRows(file, "SELECT key, value FROM preferences ORDER BY key"),
              (std::vector<std::string>{"now|1", "quest|started", "sessions|4"}));

    // No save asked, or only saves of values the file holds: the file is left byte-identical,
    // and a change set without a save stays pending for the next one.
    const std::string saved = ReadFile(file);
    {
        Preferences::SharedSaveGathering gathering;
        shared.SetInt("sessions", 4);
        shared.Save();
    }
    {
        Preferences::SharedSaveGathering gathering;
        shared.SetInt("unsaved", 1);
    }
    // Compared inside EXPECT_TRUE so that a failure prints a short message and not two binary
    // files.
    EXPECT_TRUE(ReadFile(file) == saved) << "the file changed";
    EXPECT_TRUE(shared.HasPendingChanges());
    shared.Save();
    EXPECT_EQ(Preferences(file).GetInt("unsaved"), 1);

    // A save that fails at the end keeps the changes pending; the next save writes them.
    RunSql(file, "CREATE TRIGGER fail_b BEFORE INSERT ON preferences WHEN NEW.key = 'b' "
                 "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
    {
        Preferences::SharedSaveGathering gathering;
        shared.SetInt("b", 1);
        // Inside a gathering Save only notes the request, so the trigger can't make it throw. The
        // write fails when the gathering ends, which doesn't throw either; the changes simply stay
        // pending.
        EXPECT_NO_THROW(shared.Save());
    }
    EXPECT_TRUE(shared.HasPendingChanges());
    EXPECT_FALSE(Preferences(file).HasKey("b"));
    RunSql(file, "DROP TRIGGER fail_b");
    shared.Save();
    EXPECT_EQ(Preferences(file).GetInt("b"), 1);

    // Closing, or opening another shared store, inside a gathering saves at once; the store
    // shared at the gathering's end is the one it saves.
    {
        Preferences::SharedSaveGathering gathering;
        Preferences::Shared().SetInt("closed", 1);
        Preferences::Shared().Save();
        Preferences::OpenShared(m_dir.Path() / "other");
        // Checked while the gathering is still active, so the value must have been written by the
        // switch to the other folder and not by the gathering's end.
        EXPECT_EQ(Preferences(file).GetInt("closed"), 1);
        Preferences::Shared().SetInt("other", 2);
        Preferences::Shared().Save();
        EXPECT_FALSE(Preferences(m_dir.Path() / "other" / Preferences::FILE_NAME).HasKey("other"));
    }
    EXPECT_EQ(Preferences(m_dir.Path() / "other" / Preferences::FILE_NAME).GetInt("other"), 2);
    {
        Preferences::SharedSaveGathering gathering;
        Preferences::Shared().SetInt("other", 3);
        Preferences::Shared().Save();
        // The gathering now ends with no shared store open, which must be harmless; the value 3
        // was already written by this close.
        Preferences::CloseShared();
    }
    EXPECT_EQ(Preferences(m_dir.Path() / "other" / Preferences::FILE_NAME).GetInt("other"), 3);
}

// A writer process saves whole generations of values as fast as it can and is killed at random
// moments; every reopen must find exactly one saved generation.
TEST_F(PreferencesTest, AKilledWriterLeavesTheLastSavedGenerationWhole)
{
    // Two hundred rows per save make each transaction long enough for a kill to have a chance of
    // landing inside it.
    constexpr int KEYS = 200;
    constexpr int ROUNDS = 8;
    const std::filesystem::path file = File();

    std::random_device device;
    const unsigned seed = device();
    // Puts the seed into any failure message, so the same series of delays can be used again. The
    // moment of the kill still depends on scheduling.
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Delays run from 0 to 30 milliseconds, to spread the kills over different points of the save
    // loop.
    std::uniform_int_distribution<int> delayMicroseconds(0, 30000);

    int lastGeneration = 0;
    int interrupted = 0;
    for (int round = 0; round < ROUNDS; ++round)
    {
        const std::chrono::microseconds delay(delayMicroseconds(random));
        KilledWriter writer = KilledWriter::Run(
            [&](const std::function<void()>& ready) {
                Preferences prefs(file);
                // Goes on from the generation found on disk, so the numbers keep rising from round
                // to round and an old generation can't be mistaken for a new one.
                int generation = prefs.GetInt("generation");
                // Ends the loop after 20 seconds if no kill comes, so the writer can't run on
                // forever. The round then fails on writer.killed.
                auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
                while (std::chrono::steady_clock::now() < deadline)
                {
                    ++generation;
                    for (int i = 0; i < KEYS; ++i)
                    {
                        std::string key = "key" + std::to_string(i);
                        if (i % 2 == 0)
                        {
                            prefs.SetInt(key, generation);
                        }
                        else
                        {
                            prefs.SetString(key, "generation " + std::to_string(generation));
                        }
                    }
                    prefs.SetInt("generation", generation);
                    prefs.Save();
                    // Called after a save has returned, so once it has been reported at least one
                    // new generation is complete on disk.
                    ready();
                }
            },
            delay);
        ASSERT_TRUE(writer.killed) << "round " << round << ": the writer ended on its own, status " << writer.status;
        ASSERT_TRUE(writer.ready) << "round " << round << ": the writer never saved";

        std::filesystem::path journal = file;
        journal += "-journal";
        // A journal still present means the writer died during a transaction. This has to be
        // looked at before the store is opened, because SQLite then rolls the unfinished
        // transaction back and removes the journal.
        if (std::filesystem::exists(journal))
        {
            ++interrupted;
        }

        Preferences prefs(file);
        int generation = prefs.GetInt("generation", -1);
        // At least one new save finished in this round. If the last round ended at 40, anything
        // below 41 means a completed save was lost.
        ASSERT_GE(generation, lastGeneration + 1) << "round " << round;
        for (int i = 0; i < KEYS; ++i)
        {
            std::string key = "key" + std::to_string(i);
            if (i % 2 == 0)
            {
                // Every key must carry the number stored under "generation". A single key from the
                // save before or after would show that a transaction was only partly applied.
                ASSERT_EQ(prefs.GetInt(key, -1), generation) << "round " << round << ", " << key;
            }
            else
            {
                ASSERT_EQ(prefs.GetString(key), "generation " + std::to_string(generation))
                    << "round " << round << ", " << key;
            }
        }
        lastGeneration = generation;
    }
    // The count is printed and not asserted, because random timing may miss the inside of a save
    // in every round.
    std::cout << "writer killed in the middle of a save in " << interrupted << " of " << ROUNDS
              << " rounds; last generation " << lastGeneration << "\n";
}

} // namespace
