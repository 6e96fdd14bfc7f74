/*
 * Keeps int, float and string settings in memory and stores them in one SQLite table. Opening a
 * store checks that the file is a fitting database, then Load copies its rows into a map that
 * answers the reads from then on. Changes go to that map and are noted as pending by key; Write
 * turns what is pending into one transaction and forgets it once the commit has succeeded. One
 * store can be shared by the whole process: it must be opened before use and closed to write its
 * last changes, and scoped gatherings can put off its saves so that several become one write.
 */
#include "platform/Preferences.h"

#include "platform/Log.h"

#include <sqlite3.h>

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace Platform
{

namespace
{

// Waiting for a lock another process holds (the sqlite3 shell, say) before a write gives up.
constexpr int BUSY_TIMEOUT_MS = 2000;
// Stamped into the file header with the table.
constexpr int FORMAT_VERSION = 1;

std::string Quoted(const std::filesystem::path& path)
{
    return "'" + path.string() + "'";
}

// One prepared statement; finalized when it goes out of scope.
class Statement
{
public:
    // A failed prepare does not throw; it leaves a null statement, so callers check Ok() before
    // they bind or step. Finalizing a null statement does nothing.
    Statement(sqlite3* db, const char* sql)
    {
        if (sqlite3_prepare_v2(db, sql, -1, &m_statement, nullptr) != SQLITE_OK)
        {
            m_statement = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return m_statement != nullptr; }
    sqlite3_stmt* Get() const { return m_statement; }

    // The length is passed along, so text with zero bytes inside is stored whole. SQLITE_TRANSIENT
    // makes SQLite take its own copy, so `text` need not outlive the call. Parameter indexes start
    // at 1.
    bool BindText(int index, const std::string& text)
    {
        return sqlite3_bind_text64(m_statement, index, text.data(), text.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8) == SQLITE_OK;
    }

    // Runs a statement that returns no rows, then makes it ready for new bindings.
    bool Run()
    {
        // The result is kept before the reset, which has to happen on failure too: the same
        // statement serves the next key in Write. Clearing the bindings keeps one key's value from
        // carrying over to the next.
        int rc = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
        return rc == SQLITE_DONE;
    }

private:
    sqlite3_stmt* m_statement = nullptr;
};

// Copies the bytes out, because SQLite's pointer is good only until the next step or conversion.
// The size is asked for after the data, so that it describes the form just fetched. NULL and an
// empty value both come back as an empty string.
std::string ColumnBytes(sqlite3_stmt* statement, int column)
{
    const void* data = sqlite3_column_blob(statement, column);
    int size = sqlite3_column_bytes(statement, column);
    if (data == nullptr || size <= 0)
    {
        return {};
    }
    return std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

// Equal kinds and equal values, floats bit for bit (so -0 is not 0, and a NaN is itself).
template <class Value>
bool SameValue(const Value& a, const Value& b)
{
    if (a.index() != b.index())
    {
        return false;
    }
    if (const float* x = std::get_if<float>(&a))
    {
        return std::memcmp(x, std::get_if<float>(&b), sizeof(float)) == 0;
    }
    return a == b;
}

// An empty pointer means that no shared store is open. A store still held here at process exit is
// destroyed without a write, so CloseShared has to run first if its changes are to be kept.
std::unique_ptr<Preferences>& SharedStore()
{
    static std::unique_ptr<Preferences> store;
    return store;
}

// The open SharedSaveGatherings, and whether the shared store was asked to save inside them.
struct Gathering
{
    int depth = 0;
    bool saveAsked = false;
};

Gathering& SharedGathering()
{
    static Gathering gathering;
    return gathering;
}

} // namespace

StorageError::StorageError(const std::filesystem::path& path, const std::string& message)
    : std::runtime_error(message), m_path(path)
{
}

Preferences::Preferences(const std::filesystem::path& file) : m_file(file)
{
    std::error_code ec;
    std::filesystem::path folder = m_file.parent_path();
    if (!folder.empty())
    {
        // Success is judged by `ec` and not by the return value, which is also false when the
        // folder already exists.
        std::filesystem::create_directories(folder, ec);
        if (ec)
        {
            throw StorageError(m_file, "cannot create the folder " + Quoted(folder) + " for " +
                                           Quoted(m_file) + ": " + ec.message());
        }
    }
    // `ec` is not looked at here: a file that does not exist yet is the normal first start, and
    // the answer for it is simply false.
    if (std::filesystem::is_directory(m_file, ec))
    {
        throw StorageError(m_file, "cannot open " + Quoted(m_file) + ": it is a folder");
    }

    // SQLite usually hands out a connection even when opening fails. The result is therefore
    // checked inside the try block, where the message can be read from the connection and the
    // connection is then closed.
    int rc = sqlite3_open_v2(m_file.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                             nullptr);
    try
    {
        if (rc != SQLITE_OK)
        {
            Fail("cannot open " + Quoted(m_file));
        }
        // A file the system lets us read but not write would be opened read-only.
        if (sqlite3_db_readonly(m_db, "main") == 1)
        {
            throw StorageError(m_file, "cannot open " + Quoted(m_file) + ": the file is read-only");
        }
        sqlite3_busy_timeout(m_db, BUSY_TIMEOUT_MS);
        sqlite3_extended_result_codes(m_db, 1);
        // Before anything is written: a database of another program is refused untouched.
        CheckSchema();

        // A rollback journal keeps the file self-contained between saves; with a full sync a
        // save is on disk when Save() returns, and a save cut short is rolled back from the
        // journal on the next open.
        Execute("PRAGMA journal_mode=DELETE", "cannot open");
        Execute("PRAGMA synchronous=FULL", "cannot open");
        // Opening writes nothing: a new file gets its table and stamp in the transaction of its
        // first save, with the values of that save, so a first start syncs the disk once.
        // An unwritable folder is still reported now, not at the first save.
        CheckWritable();
        // Without a table the version is not read at all. A table with another stamp, such as the
        // 0 of a database never stamped, is still loaded, and gets the current stamp with the next
        // write that has changes.
        m_schemaPending = !m_hasTable || ReadFormatVersion() != FORMAT_VERSION;
        Load();
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed by hand.
        sqlite3_close(m_db);
        m_db = nullptr;
        throw;
    }
    Log::Info("Preferences: opened " + Quoted(m_file) + " (" + std::to_string(m_values.size()) +
              " keys)");
}

Preferences::~Preferences()
{
    // Unsaved changes are dropped, as if the process had ended here.
    sqlite3_close(m_db);
}

// Always throws. Call it straight after the SQLite call that failed, since a later call on the
// same connection replaces the message. The connection is null when SQLite had no memory to create
// it.
void Preferences::Fail(const std::string& what) const
{
    std::string reason = m_db != nullptr ? sqlite3_errmsg(m_db) : "out of memory";
    throw StorageError(m_file, what + ": " + reason);
}

void Preferences::Execute(const char* sql, const char* what)
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
    {
        Fail(std::string(what) + " " + Quoted(m_file));
    }
}

void Preferences::CheckSchema()
{
    std::vector<std::string> foreignTables;
    bool hasTable = false;
    {
        // Preparing this makes SQLite read the schema, so a file with other content than a
        // database is refused here and not at the open. The sorting gives the error below a stable
        // order of names.
        Statement tables(m_db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        if (!tables.Ok())
        {
            Fail("cannot open " + Quoted(m_file));
        }
        int rc;
        while ((rc = sqlite3_step(tables.Get())) == SQLITE_ROW)
        {
            std::string name = ColumnBytes(tables.Get(), 0);
            // Tables whose names begin with "sqlite_" belong to SQLite itself and do not count as
            // foreign.
            if (name == "preferences")
            {
                hasTable = true;
            }
            else if (name.rfind("sqlite_", 0) != 0)
            {
                foreignTables.push_back(name);
            }
        }
        // The loop also ends on an error, and then the list may lack a foreign table, so anything
        // but a complete read is refused.
        if (rc != SQLITE_DONE)
        {
            Fail("cannot open " + Quoted(m_file));
        }
    }
    // One foreign table is enough to refuse the file, even when a preferences table stands beside
    // it.
    if (!foreignTables.empty())
    {
        std::string names;
        for (const std::string& name : foreignTables)
        {
            names += (names.empty() ? "'" : ", '") + name + "'";
        }
        throw StorageError(m_file, "cannot open " + Quoted(m_file) +
                                       ": it is not a preferences database (it holds the tables " + names + ")");
    }
    m_hasTable = hasTable;
    if (!hasTable)
    {
        return;
    }
    std::vector<std::string> columns;
    bool keyIsPrimary = false;
    {
        Statement info(m_db, "PRAGMA table_info(preferences)");
        if (!info.Ok())
        {
            Fail("cannot open " + Quoted(m_file));
        }
        while (sqlite3_step(info.Get()) == SQLITE_ROW)
        {
            columns.push_back(ColumnBytes(info.Get(), 1));
            // Column 5 of table_info is the column's place in the primary key, counted from 1, and
            // 0 for a column outside it.
            if (columns.back() == "key" && sqlite3_column_int(info.Get(), 5) == 1)
            {
                keyIsPrimary = true;
            }
        }
    }
    // Names and order must both match. Declared types are not compared; Load checks the stored
    // type of each value instead.
    if (columns != std::vector<std::string>{"key", "kind", "value"} || !keyIsPrimary)
    {
        std::string found;
        for (const std::string& column : columns)
        {
            found += (found.empty() ? "" : ", ") + column;
        }
        throw StorageError(m_file, "cannot open " + Quoted(m_file) +
                                       ": its preferences table has the columns (" + found +
                                       "), not (key, kind, value) keyed by key");
    }
}

void Preferences::CheckWritable() const
{
    // A bare file name has no parent path and lives in the current folder.
    const std::filesystem::path folder = m_file.has_parent_path() ? m_file.parent_path() : std::filesystem::path(".");
    // The folder takes the journal of every save.
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    {
        throw StorageError(m_file, "cannot open " + Quoted(m_file) + ": its folder " + Quoted(folder) +
                                       " cannot be written (" + std::strerror(errno) + ")");
    }
}

// SQLite answers 0 for a database whose user_version was never set.
int Preferences::ReadFormatVersion()
{
    Statement version(m_db, "PRAGMA user_version");
    if (!version.Ok() || sqlite3_step(version.Get()) != SQLITE_ROW)
    {
        Fail("cannot read " + Quoted(m_file));
    }
    return sqlite3_column_int(version.Get(), 0);
}

// Sorts the rows into two maps: values that fit their kind go to m_values, the others to m_ignored
// as text. Relies on CheckSchema having set m_hasTable.
void Preferences::Load()
{
    if (!m_hasTable)
    {
        return;
    }
    Statement select(m_db, "SELECT key, kind, value FROM preferences");
    if (!select.Ok())
    {
        Fail("cannot read " + Quoted(m_file));
    }
    int rc;
    while ((rc = sqlite3_step(select.Get())) == SQLITE_ROW)
    {
        sqlite3_stmt* row = select.Get();
        // SQLite allows NULL in a TEXT primary key. Such a row has no key to look it up by, so it
        // is passed over.
        if (sqlite3_column_type(row, 0) == SQLITE_NULL)
        {
            continue;
        }
        std::string key = ColumnBytes(row, 0);
        std::string kind = ColumnBytes(row, 1);
        // The stored type is taken before the value is read, because a conversion can make the
        // type undefined.
        int type = sqlite3_column_type(row, 2);
        std::optional<Value> value;
        std::string problem;
        if (kind == KIND_INT)
        {
            // Read as 64 bits so that a number too large is noticed instead of cut: 3000000000 is
            // above INT_MAX (2147483647) and becomes a problem, not a negative int.
            sqlite3_int64 number = sqlite3_column_int64(row, 2);
            if (type != SQLITE_INTEGER)
            {
                problem = "an int row without an integer value";
            }
            else if (number < INT_MIN || number > INT_MAX)
            {
                problem = "an int row out of the int range";
            }
            else
            {
                value = static_cast<int>(number);
            }
        }
        else if (kind == KIND_FLOAT)
        {
            double number = sqlite3_column_double(row, 2);
            if (type == SQLITE_NULL)
            {
                // NaN is the one float the database keeps as NULL.
                value = std::numeric_limits<float>::quiet_NaN();
            }
            else if (type != SQLITE_FLOAT && type != SQLITE_INTEGER)
            {
                problem = "a float row without a number";
            }
            else if (std::isfinite(number) && std::fabs(number) > FLT_MAX)
            {
                // A finite 1e39 ends here, as FLT_MAX is about 3.4e38 and the cast below would be
                // undefined for it. Infinity passes, since a float can hold it.
                problem = "a float row out of the float range";
            }
            else
            {
                value = static_cast<float>(number);
            }
        }
        else if (kind == KIND_STRING)
        {
            if (type != SQLITE_TEXT && type != SQLITE_BLOB)
            {
                problem = "a string row without text";
            }
            else
            {
                value = ColumnBytes(row, 2);
            }
        }
        else
        {
            problem = "an unknown kind";
        }
        if (value)
        {
            m_values[key] = std::move(*value);
        }
        else
        {
            // Asking for text first converts a number to its digits, so the size that follows is
            // that of the text. A NULL value is kept as an empty string.
            const unsigned char* text = sqlite3_column_text(row, 2);
            int size = sqlite3_column_bytes(row, 2);
            m_ignored[key] = text != nullptr && size > 0
                                 ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(size))
                                 : std::string();
            // The row stays in the file until the key is written or deleted; values are never
            // logged (the credential store shares this code).
            Log::Warning("Preferences: ignoring key '" + key + "' in " + Quoted(m_file) + ": " +
                         problem);
        }
    }
    // Without this check, a read broken off midway would pass for the complete contents of the
    // file.
    if (rc != SQLITE_DONE)
    {
        Fail("cannot read " + Quoted(m_file));
    }
}

std::optional<Preferences::Value> Preferences::Find(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it == m_values.end())
    {
        return std::nullopt;
    }
    return it->second;
}

// Undoes a change in memory and takes the key off the pending list, so the next save leaves its
// row alone. `savedValue` must be what the file holds, for example the result of Find before the
// change while nothing was pending for the key; an empty one means that there was no value.
// Nothing here compares it with the file.
void Preferences::Revert(const std::string& key, const std::optional<Value>& savedValue)
{
    if (savedValue)
    {
        m_values[key] = *savedValue;
    }
    else
    {
        m_values.erase(key);
    }
    m_dirty.erase(key);
}

// Kinds are not converted: a key that holds the float 3.0 gives the default here, just like a
// missing key or an ignored row. GetFloat and GetString work the same way.
int Preferences::GetInt(const std::string& key, int defaultValue) const
{
    auto it = m_values.find(key);
    if (it != m_values.end())
    {
        if (const int* value = std::get_if<int>(&it->second))
        {
            return *value;
        }
    }
    return defaultValue;
}

float Preferences::GetFloat(const std::string& key, float defaultValue) const
{
    auto it = m_values.find(key);
    if (it != m_values.end())
    {
        if (const float* value = std::get_if<float>(&it->second))
        {
            return *value;
        }
    }
    return defaultValue;
}

std::string Preferences::GetString(const std::string& key, const std::string& defaultValue) const
{
    auto it = m_values.find(key);
    if (it != m_values.end())
    {
        if (const std::string* value = std::get_if<std::string>(&it->second))
        {
            return *value;
        }
    }
    return defaultValue;
}

// Gives the value as text whatever its kind, and also answers for rows that Load set aside, which
// the typed getters treat as missing.
std::optional<std::string> Preferences::GetStoredText(const std::string& key) const
{
    auto it = m_values.find(key);
    if (it != m_values.end())
    {
        if (const int* number = std::get_if<int>(&it->second))
        {
            return std::to_string(*number);
        }
        if (const float* real = std::get_if<float>(&it->second))
        {
            char buffer[32];
            // Writes the shortest digits that read back as the same float, whatever the locale:
            // 0.1f becomes "0.1".
            auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), *real);
            return error == std::errc() ? std::string(buffer, end) : std::string();
        }
        return std::get<std::string>(it->second);
    }
    auto ignored = m_ignored.find(key);
    if (ignored != m_ignored.end())
    {
        return ignored->second;
    }
    return std::nullopt;
}

// Compares with the value in memory, not with the file. Setting 5 over a saved 5 leaves nothing
// pending, while going from 5 to 6 and back to 5 keeps the key pending and writes 5 once.
void Preferences::Set(const std::string& key, Value value)
{
    auto it = m_values.find(key);
    if (it != m_values.end())
    {
        // The value the key holds already, saved or pending: nothing to write for it.
        if (SameValue(it->second, value))
        {
            return;
        }
        it->second = std::move(value);
    }
    else
    {
        m_values.emplace(key, std::move(value));
        // The unreadable row is superseded: Write replaces it by its key.
        m_ignored.erase(key);
    }
    m_dirty.insert(key);
}

void Preferences::SetInt(const std::string& key, int value)
{
    Set(key, value);
}

void Preferences::SetFloat(const std::string& key, float value)
{
    Set(key, value);
}

void Preferences::SetString(const std::string& key, const std::string& value)
{
    Set(key, value);
}

// Ignored rows do not count, although GetStoredText still answers for them.
bool Preferences::HasKey(const std::string& key) const
{
    return m_values.count(key) != 0;
}

void Preferences::DeleteKey(const std::string& key)
{
    // Every stored row is in the view or among the ignored ones (a row that could not be read
    // goes too); a key in neither has no row, and deleting it writes nothing.
    const bool stored = m_values.erase(key) > 0;
    const bool ignored = m_ignored.erase(key) > 0;
    if (stored || ignored)
    {
        // A pending key without a value in m_values is what Write takes as a deletion. For a key
        // that was set but never saved, this costs a DELETE that matches no row.
        m_dirty.insert(key);
    }
}

void Preferences::DeleteAll()
{
    m_values.clear();
    m_ignored.clear();
    // Earlier pending keys are covered by emptying the whole table. Keys set after this call
    // become pending again and are written after the clearing.
    m_dirty.clear();
    m_clearAll = true;
}

// While a gathering is open, a save of the shared store is just noted, so returning from here does
// not mean that the data is on disk, and a later failure does not reach this caller. Any other
// store writes at once.
void Preferences::Save()
{
    Gathering& gathering = SharedGathering();
    if (gathering.depth > 0 && this == SharedStore().get())
    {
        gathering.saveAsked = gathering.saveAsked || HasPendingChanges();
        return;
    }
    Write();
}

// Writes all pending changes or none. On failure the pending state is left as it was, so the next
// call tries the same changes again.
void Preferences::Write()
{
    if (!HasPendingChanges())
    {
        return;
    }
    try
    {
        // Takes the write lock at the start, so that waiting for another process happens here and
        // not halfway through the changes.
        Execute("BEGIN IMMEDIATE", "cannot save");
        if (m_schemaPending)
        {
            // The table may exist already, when just the stamp differs.
            Execute("CREATE TABLE IF NOT EXISTS preferences("
                    "key TEXT PRIMARY KEY, kind TEXT NOT NULL, value)",
                    "cannot save");
            const std::string stamp = "PRAGMA user_version=" + std::to_string(FORMAT_VERSION);
            Execute(stamp.c_str(), "cannot save");
        }
        if (m_clearAll)
        {
            // Must come before the rows below, or it would delete the values set after DeleteAll.
            Execute("DELETE FROM preferences", "cannot save");
        }
        if (!m_dirty.empty())
        {
            // Both statements live in this block, so they are finalized before the commit, and
            // also before the rollback when an error leaves the block.
            Statement upsert(m_db, "INSERT OR REPLACE INTO preferences(key, kind, value) "
                                   "VALUES(?1, ?2, ?3)");
            Statement remove(m_db, "DELETE FROM preferences WHERE key = ?1");
            if (!upsert.Ok() || !remove.Ok())
            {
                Fail("cannot save " + Quoted(m_file));
            }
            for (const std::string& key : m_dirty)
            {
                auto it = m_values.find(key);
                bool ok;
                if (it == m_values.end())
                {
                    ok = remove.BindText(1, key) && remove.Run();
                }
                else
                {
                    ok = upsert.BindText(1, key);
                    const Value& value = it->second;
                    if (const int* number = std::get_if<int>(&value))
                    {
                        ok = ok && upsert.BindText(2, KIND_INT) &&
                             sqlite3_bind_int(upsert.Get(), 3, *number) == SQLITE_OK;
                    }
                    else if (const float* real = std::get_if<float>(&value))
                    {
                        // NaN is stored as NULL, and the kind column lets Load turn it back into
                        // NaN. Other floats widen to double exactly, so they return unchanged.
                        int rc = std::isnan(*real)
                                     ? sqlite3_bind_null(upsert.Get(), 3)
                                     : sqlite3_bind_double(upsert.Get(), 3, *real);
                        ok = ok && upsert.BindText(2, KIND_FLOAT) && rc == SQLITE_OK;
                    }
                    else
                    {
                        ok = ok && upsert.BindText(2, KIND_STRING) &&
                             upsert.BindText(3, std::get<std::string>(value));
                    }
                    ok = ok && upsert.Run();
                }
                if (!ok)
                {
                    Fail("cannot save " + Quoted(m_file));
                }
            }
        }
        Execute("COMMIT", "cannot save");
    }
    catch (const StorageError& error)
    {
        // A failed statement or commit may leave the transaction open; nothing of it may land.
        if (sqlite3_get_autocommit(m_db) == 0)
        {
            // After some errors, such as a full disk, SQLite may have rolled back by itself, hence
            // the check above. The result is not looked at, so the first error stays the one
            // reported.
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        Log::Error(std::string("Preferences: ") + error.what());
        throw;
    }
    // Reached after a successful commit; clearing any earlier would lose the changes of a failed
    // save.
    m_dirty.clear();
    m_clearAll = false;
    m_schemaPending = false;
    m_hasTable = true;
}

void Preferences::OpenShared(const std::filesystem::path& dataFolder)
{
    // Writes and closes the store open so far. If that write fails, the exception leaves the old
    // store open; if opening the new one fails, no shared store is open.
    CloseShared();
    SharedStore() = std::make_unique<Preferences>(dataFolder / FILE_NAME);
}

// The reference is good until CloseShared or the next OpenShared destroys the store.
Preferences& Preferences::Shared()
{
    if (!SharedStore())
    {
        throw std::logic_error("Preferences::Shared: the shared preferences are not open");
    }
    return *SharedStore();
}

bool Preferences::IsSharedOpen()
{
    return SharedStore() != nullptr;
}

void Preferences::CloseShared()
{
    std::unique_ptr<Preferences>& store = SharedStore();
    if (!store)
    {
        return;
    }
    // Calls Write and not Save, which an open gathering would merely note. If it throws, the store
    // stays open with its changes pending.
    store->Write();
    store.reset();
}

Preferences::SharedSaveGathering::SharedSaveGathering()
{
    ++SharedGathering().depth;
}

Preferences::SharedSaveGathering::~SharedSaveGathering()
{
    Gathering& gathering = SharedGathering();
    // Only the outermost gathering writes. With two nested ones and a Save in the inner, the inner
    // end takes depth from 2 to 1 and returns; the outer takes it to 0 and writes once.
    if (--gathering.depth > 0 || !gathering.saveAsked)
    {
        return;
    }
    // Reset before writing, so that a failed write does not leave the request standing for the
    // next gathering.
    gathering.saveAsked = false;
    if (!IsSharedOpen())
    {
        return; // closing it saved it
    }
    // An exception that left this destructor would end the process, so a failed save stops here.
    try
    {
        Shared().Write();
    }
    catch (const StorageError&)
    {
        // Logged by the save; the changes stay pending for the next one.
    }
}

} // namespace Platform
