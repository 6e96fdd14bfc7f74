/*
 * Keeps string secrets in a Preferences database whose file is made owner-only before the database
 * opens it. The constructor runs PrepareFile while initialising m_store, so the folder, the file
 * mode and leftover journals are settled first. Reads go straight to m_store; a write looks up the
 * old value, changes the key and saves at once through SaveOrRevert, which undoes the change on
 * failure. One process-wide instance sits behind SharedStore and must be opened with OpenShared
 * before Shared is called.
 */
#include "platform/CredentialStore.h"

#include "platform/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <system_error>

namespace Platform
{

namespace
{

// Octal 0600: no bits for group or others.
constexpr mode_t OWNER_ONLY = S_IRUSR | S_IWUSR;

// A function-local static, built on first use, so it does not depend on the initialisation order
// of other globals. It holds null until OpenShared succeeds.
std::unique_ptr<CredentialStore>& SharedStore()
{
    static std::unique_ptr<CredentialStore> store;
    return store;
}

std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

} // namespace

std::filesystem::path CredentialStore::PrepareFile(const std::filesystem::path& file)
{
    std::filesystem::path folder = file.parent_path();
    // A bare file name has an empty parent path and needs no folder.
    if (!folder.empty())
    {
        // The error_code overload lets a failure surface as StorageError, like the others here,
        // instead of filesystem_error.
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec)
        {
            throw StorageError(file, "cannot create the folder " + Quoted(folder) + " for " +
                                         Quoted(file) + ": " + ec.message());
        }
    }

    // Created here, not by the database, so that it is never readable by others, not even for
    // a moment. The database gives its journal the same mode.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, OWNER_ONLY);
    if (fd < 0)
    {
        throw StorageError(file, "cannot open " + Quoted(file) + ": " + std::strerror(errno));
    }
    struct stat info = {};
    // Asked of the open descriptor, not the path, so the check and the fchmod below concern the
    // very file that was opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        ::close(fd);
        throw StorageError(file, "cannot open " + Quoted(file) + ": not a regular file");
    }
    // Drops the file type and keeps the permission, set-id and sticky bits: 0100644 becomes 0644.
    mode_t mode = info.st_mode & 07777;
    if (mode != OWNER_ONLY)
    {
        if (::fchmod(fd, OWNER_ONLY) != 0)
        {
            // Saved first, because close may overwrite errno.
            int error = errno;
            ::close(fd);
            throw StorageError(file, "cannot restrict the permissions of " + Quoted(file) + ": " +
                                         std::strerror(error));
        }
        // 0644 leaves 044 here and is reported; 0400 is also changed to 0600, but silently, since
        // nobody else had access.
        if ((mode & (S_IRWXG | S_IRWXO)) != 0)
        {
            Log::Warning("CredentialStore: " + Quoted(file) +
                         " was open to other users; restricted it to its owner");
        }
    }
    ::close(fd);

    // A journal left behind by a crash holds secrets too.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
    {
        std::filesystem::path side = file;
        // Appends to the name without a separator, giving for example credentials.db-journal.
        side += suffix;
        std::error_code ec;
        if (std::filesystem::is_regular_file(side, ec))
        {
            std::filesystem::permissions(side, std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::replace, ec);
        }
    }
    return file;
}

CredentialStore::CredentialStore(const std::filesystem::path& file) : m_store(PrepareFile(file))
{
}

std::string CredentialStore::GetString(const std::string& key,
                                       const std::string& defaultValue) const
{
    return m_store.GetString(key, defaultValue);
}

bool CredentialStore::HasKey(const std::string& key) const
{
    // A value of another type under this key counts as absent.
    std::optional<Preferences::Value> value = m_store.Find(key);
    return value && std::holds_alternative<std::string>(*value);
}

void CredentialStore::SaveOrRevert(const std::string& key,
                                   const std::optional<Preferences::Value>& savedValue)
{
    try
    {
        m_store.Save();
    }
    catch (const StorageError&)
    {
        // Every change is saved at once, so the value before this call is the one on disk.
        m_store.Revert(key, savedValue);
        throw;
    }
}

void CredentialStore::SetString(const std::string& key, const std::string& value)
{
    // Must be read before the change, as SaveOrRevert needs it to undo a failed save; an empty
    // optional means the key did not exist.
    std::optional<Preferences::Value> savedValue = m_store.Find(key);
    m_store.SetString(key, value);
    SaveOrRevert(key, savedValue);
}

void CredentialStore::DeleteKey(const std::string& key)
{
    std::optional<Preferences::Value> savedValue = m_store.Find(key);
    m_store.DeleteKey(key);
    SaveOrRevert(key, savedValue);
}

void CredentialStore::OpenShared(const std::filesystem::path& dataFolder)
{
    // The old store goes before the new one opens, so if opening throws, no shared store is left.
    CloseShared();
    SharedStore() = std::make_unique<CredentialStore>(dataFolder / FILE_NAME);
}

CredentialStore& CredentialStore::Shared()
{
    if (!SharedStore())
    {
        throw std::logic_error("CredentialStore::Shared: the credential store is not open");
    }
    return *SharedStore();
}

bool CredentialStore::IsSharedOpen()
{
    return SharedStore() != nullptr;
}

void CredentialStore::CloseShared()
{
    // References obtained from Shared dangle after this.
    SharedStore().reset();
}

} // namespace Platform
