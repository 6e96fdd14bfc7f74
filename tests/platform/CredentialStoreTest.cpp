/*
 * Exercises a key-value store kept in an SQLite file, mostly by writing through one instance and
 * reading back through another opened on the same path. Failures are provoked from outside the
 * store, with SQL triggers, changed file modes and unusable paths. The tests then check what
 * callers see: the exception, the values still readable, the permissions on disk and the captured
 * log text. Each test works in its own temporary folder, while the umask, the log listeners and
 * the shared store are process-wide and have to be restored.
 */
#include "platform/CredentialStore.h"

#include "platform/Log.h"
#include "support/SqlFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/stat.h>

#include <fstream>
#include <stdexcept>
#include <vector>

using Platform::CredentialStore;
using Platform::StorageError;

namespace
{

// Keeps the permission bits together with setuid, setgid and sticky, and drops the file type, so a
// result can be compared directly with 0600. A failed stat records a test failure and returns 0,
// which matches none of the expected modes.
mode_t ModeOf(const std::filesystem::path& file)
{
    struct stat info = {};
    if (::stat(file.c_str(), &info) != 0)
    {
        ADD_FAILURE() << "cannot stat " << file;
        return 0;
    }
    return info.st_mode & 07777;
}

// Sets the process umask for the scope of the object.
class ScopedUmask
{
public:
    // umask() installs the new mask and returns the old one, so one call both sets it and saves
    // what the destructor puts back.
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

// Collects every log line written while it lives.
class LogCapture
{
public:
    // The listener holds this, so the object must stay in place while registered. The destructor
    // unregisters it before the members go away.
    LogCapture()
        : m_handle(Platform::Log::AddListener([this](Platform::LogLevel, const std::string& text)
                                              { m_lines.push_back(text); }))
    {
    }
    ~LogCapture() { Platform::Log::RemoveListener(m_handle); }

    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    // Declared before m_handle so that the vector exists by the time the listener is registered
    // and can receive lines.
    std::vector<std::string> m_lines;
    uint64_t m_handle;
};

class CredentialStoreTest : public ::testing::Test
{
protected:
    std::filesystem::path File() const { return m_dir.Path() / "credentials.db"; }

    TempDir m_dir;
};

TEST_F(CredentialStoreTest, EverySetAndDeleteIsOnDiskWhenTheCallReturns)
{
    {
        CredentialStore store(File());
        EXPECT_FALSE(store.HasKey("authCreationKey"));
        EXPECT_EQ(store.GetString("authCreationKey", "none"), "none");
        store.SetString("authCreationKey", "k-1");
        store.SetString("facebookAccessToken", "t-1");
        // Writes the same key twice, so the reopened store must return the later value, k-2.
        store.SetString("authCreationKey", "k-2");
        EXPECT_EQ(store.GetString("authCreationKey"), "k-2");
        // Dropped without any close: nothing may be lost.
    }
    {
        CredentialStore store(File());
        EXPECT_EQ(store.GetString("authCreationKey"), "k-2");
        EXPECT_EQ(store.GetString("facebookAccessToken"), "t-1");
        store.DeleteKey("facebookAccessToken");
        EXPECT_FALSE(store.HasKey("facebookAccessToken"));
    }
    // A third instance shows that the deletion reached the file and left the other key alone.
    CredentialStore store(File());
    EXPECT_FALSE(store.HasKey("facebookAccessToken"));
    EXPECT_TRUE(store.HasKey("authCreationKey"));
}

TEST_F(CredentialStoreTest, TheFileIsOwnerOnlyAndIsPutRightOnOpen)
{
    {
        // With a mask of 0 the system removes no permission bits from new files, so a mode of 0600
        // has to come from the store itself.
        ScopedUmask open(0);
        CredentialStore store(File());
        store.SetString("authCreationKey", "secret");
    }
    EXPECT_EQ(ModeOf(File()), 0600u);

    // Nothing in the test creates the nested folder, so opening the store has to.
    const std::filesystem::path loose = m_dir.Path() / "nested" / "loose.db";
    {
        CredentialStore store(loose);
        store.SetString("authCreationKey", "secret");
    }
    ::chmod(loose.c_str(), 0644);
    {
        CredentialStore store(loose);
        EXPECT_EQ(store.GetString("authCreationKey"), "secret");
    }
    EXPECT_EQ(ModeOf(loose), 0600u);
}

TEST_F(CredentialStoreTest, AFailedWriteThrowsAndKeepsThePreviousValue)
{
    CredentialStore store(File());
    store.SetString("authCreationKey", "old");
    // The triggers abort each insert or delete on the table inside SQLite, which makes writes fail
    // while the file stays readable.
    RunSql(File(), "CREATE TRIGGER fail_insert BEFORE INSERT ON preferences "
                   "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;"
                   "CREATE TRIGGER fail_delete BEFORE DELETE ON preferences "
                   "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");

    EXPECT_THROW(store.SetString("authCreationKey", "new"), StorageError);
    // The failed write must not leave the new value readable through the same instance either.
    EXPECT_EQ(store.GetString("authCreationKey"), "old");
    EXPECT_THROW(store.SetString("facebookAccessToken", "token"), StorageError);
    EXPECT_FALSE(store.HasKey("facebookAccessToken"));
    EXPECT_THROW(store.DeleteKey("authCreationKey"), StorageError);
    EXPECT_EQ(store.GetString("authCreationKey"), "old");

    RunSql(File(), "DROP TRIGGER fail_insert; DROP TRIGGER fail_delete;");
    store.SetString("other", "value");
    // Opened while the first store is still alive, after one more successful write. It shows that
    // the rejected changes were not held back and written along with that one.
    CredentialStore onDisk(File());
    EXPECT_EQ(onDisk.GetString("authCreationKey"), "old");
    EXPECT_FALSE(onDisk.HasKey("facebookAccessToken"));
    EXPECT_EQ(onDisk.GetString("other"), "value");
}

TEST_F(CredentialStoreTest, SecretValuesNeverReachTheLogOrTheErrors)
{
    // One secret for each route: a value stored and read normally, a value whose write fails, and
    // a value in a row the store cannot parse.
    const std::vector<std::string> secrets = {"s3cr3t-creation-key", "t0ken-value", "r0w-secret"};
    LogCapture log;
    std::vector<std::string> errors;
    {
        CredentialStore store(File());
        store.SetString("authCreationKey", secrets[0]);
        EXPECT_EQ(store.GetString("authCreationKey"), secrets[0]);
        RunSql(File(), "CREATE TRIGGER fail_insert BEFORE INSERT ON preferences "
                       "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
        try
        {
            store.SetString("facebookAccessToken", secrets[1]);
        }
        catch (const StorageError& error)
        {
            errors.push_back(error.what());
        }
        // Inserted by raw SQL because its text is not a number although its type says int. The
        // insert trigger has to go first or it would reject this row too.
        RunSql(File(), "DROP TRIGGER fail_insert;"
                       "INSERT INTO preferences VALUES('bad row', 'int', '" + secrets[2] + "');");
        store.DeleteKey("authCreationKey");
    }
    {
        // Reading the unreadable row warns about it.
        CredentialStore store(File());
    }
    ::chmod(File().c_str(), 0644);
    {
        // Opens the file with loosened permissions, so that anything logged while the mode is
        // corrected is searched as well.
        CredentialStore store(File());
    }
    // Guards errors[0] below, and proves that the blocked write did throw.
    ASSERT_EQ(errors.size(), 1u);
    ASSERT_FALSE(log.Lines().empty());
    // The warning may name the row's key but not its value. Requiring it also keeps the search
    // from passing merely because nothing relevant was logged.
    bool warnedAboutRow = false;
    for (const std::string& line : log.Lines())
    {
        for (const std::string& secret : secrets)
        {
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        }
        warnedAboutRow = warnedAboutRow || line.find("bad row") != std::string::npos;
    }
    EXPECT_TRUE(warnedAboutRow);
    for (const std::string& secret : secrets)
    {
        EXPECT_EQ(errors[0].find(secret), std::string::npos) << errors[0];
    }
}

TEST_F(CredentialStoreTest, UnusableLocationsAreReported)
{
    const std::filesystem::path plainFile = m_dir.Path() / "plain";
    std::ofstream(plainFile) << "x";
    const std::filesystem::path notDatabase = m_dir.Path() / "garbage.db";
    std::ofstream(notDatabase) << std::string(4096, 'z');
    std::filesystem::create_directory(m_dir.Path() / "folder.db");
    // Three ways to fail: a parent that is a regular file, a file whose 4096 bytes are not an
    // SQLite database, and a directory in place of the file.
    for (const std::filesystem::path& path :
         {plainFile / "credentials.db", notDatabase, m_dir.Path() / "folder.db"})
    {
        try
        {
            CredentialStore store(path);
            ADD_FAILURE() << path << ": opened";
        }
        catch (const StorageError& error)
        {
            // The message has to contain the full path, so a reader can tell which location
            // failed.
            EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos)
                << error.what();
        }
    }
}

TEST_F(CredentialStoreTest, TheSharedStoreLivesInTheDataFolder)
{
    // Relies on no earlier test in the process having left the shared store open, which is why
    // this one closes it again at the end.
    EXPECT_FALSE(CredentialStore::IsSharedOpen());
    EXPECT_THROW(CredentialStore::Shared(), std::logic_error);
    const std::filesystem::path dataFolder = m_dir.Path() / "data";
    CredentialStore::OpenShared(dataFolder);
    CredentialStore::Shared().SetString("authCreationKey", "key");
    CredentialStore::CloseShared();
    EXPECT_FALSE(CredentialStore::IsSharedOpen());
    EXPECT_EQ(ModeOf(dataFolder / "credentials.db"), 0600u);
    // Reopening after the close forces the value to come from the file and not from the first
    // shared instance.
    CredentialStore::OpenShared(dataFolder);
    EXPECT_EQ(CredentialStore::Shared().GetString("authCreationKey"), "key");
    CredentialStore::CloseShared();
}

} // namespace
