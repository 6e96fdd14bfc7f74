#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <variant>

struct sqlite3;

namespace Platform
{

// A persistent store that cannot be opened or written. what() names the file and the reason
// (the system's or the database's own message).
class StorageError : public std::runtime_error
{
public:
    StorageError(const std::filesystem::path& path, const std::string& message);

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The app's key-value preferences: typed int, float and string values by key.
//
// Reads and writes act on an in-memory view at once; Save() writes every change since the last
// save (sets, deletes, delete-all) to disk in one transaction, so after a crash or a kill every
// key holds the value of the last completed save. Closing without Save() drops the changes.
// Opening writes nothing: a new file gets its table in the transaction of its first save.
//
// On disk: one SQLite file with the table preferences(key TEXT PRIMARY KEY, kind TEXT NOT NULL,
// value), kind being 'int', 'float' or 'string'. Keys and values are always bound as data.
// A value stored under one kind reads as the caller's default through the getters of the others.
//
// Main thread only.
class Preferences
{
public:
    static constexpr const char* FILE_NAME = "preferences.db";
    static constexpr const char* KIND_INT = "int";
    static constexpr const char* KIND_FLOAT = "float";
    static constexpr const char* KIND_STRING = "string";

    // Opens or creates the file (and its folder). Throws StorageError when the folder cannot be
    // created or written, or when the file is not a preferences database: not SQLite, holding
    // tables of its own, or a preferences table of another shape. A refused file is left
    // byte-identical.
    explicit Preferences(const std::filesystem::path& file);
    ~Preferences();

    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    int GetInt(const std::string& key, int defaultValue = 0) const;
    float GetFloat(const std::string& key, float defaultValue = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;

    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    void SetString(const std::string& key, const std::string& value);

    // The stored value of key as text whatever its kind, also of a row the getters ignore (an
    // unknown kind, a value that does not fit its kind); nothing when no row holds key. Lets a
    // caller keep a copy of what it is about to overwrite. HasKey stays false for ignored rows.
    std::optional<std::string> GetStoredText(const std::string& key) const;

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    // Writes the pending changes in one transaction; with nothing pending it touches nothing.
    // Throws StorageError when the write fails; the file then keeps its previous content and the
    // changes stay pending for the next Save. The shared store inside a SharedSaveGathering
    // only notes the call and writes at the gathering's end.
    void Save();
    // Save() that no gathering holds back, for a change the caller undoes when it does not
    // reach the disk (a grant recorded in the change log before the backend hears of it).
    void SaveNow() { Write(); }
    bool HasPendingChanges() const { return m_clearAll || !m_dirty.empty(); }

    const std::filesystem::path& File() const { return m_file; }

    // The app's shared store, opened by the app start-up in the data folder as
    // <dataFolder>/preferences.db. Opening again saves and closes the previous one first.
    static void OpenShared(const std::filesystem::path& dataFolder);
    // Throws std::logic_error when the shared store is not open.
    static Preferences& Shared();
    static bool IsSharedOpen();
    // Saves the pending changes and closes the shared store, also inside a gathering. When the
    // save fails the store stays open (nothing is lost) and the StorageError propagates.
    static void CloseShared();

    // Gathers the shared store's saves into one transaction for as long as it lives: meanwhile
    // Save() on the shared store writes nothing (the view holds the changes, still pending) and
    // the end of the outermost gathering saves once when a save was asked, into the store
    // shared then. For a step whose values nothing outside the process sees before it ends (the
    // start-up before the first frame): a crash inside it loses only what that step writes again
    // on the next start. A failed save at the end is logged and leaves the changes pending for
    // the next save. Main thread only; gatherings nest.
    class SharedSaveGathering
    {
    public:
        SharedSaveGathering();
        ~SharedSaveGathering();
        SharedSaveGathering(const SharedSaveGathering&) = delete;
        SharedSaveGathering& operator=(const SharedSaveGathering&) = delete;
    };

private:
    friend class CredentialStore;

    using Value = std::variant<int, float, std::string>;

    // The value held under key in the in-memory view, if any.
    std::optional<Value> Find(const std::string& key) const;
    // Puts key back to the value it has on disk (nothing: absent), which the caller knows, and
    // drops its pending change.
    void Revert(const std::string& key, const std::optional<Value>& savedValue);

    void Set(const std::string& key, Value value);
    // Save() without regard to a gathering.
    void Write();
    void CheckSchema();
    void CheckWritable() const;
    int ReadFormatVersion();
    void Load();
    void Execute(const char* sql, const char* what);
    [[noreturn]] void Fail(const std::string& what) const;

    std::filesystem::path m_file;
    sqlite3* m_db = nullptr;
    std::unordered_map<std::string, Value> m_values;
    // Rows the typed view ignores, by key, their value as the database gives it as text.
    std::unordered_map<std::string, std::string> m_ignored;
    // Keys changed since the last save; a key missing from m_values is written as a delete.
    std::set<std::string> m_dirty;
    // DeleteAll() since the last save: every stored row goes before the dirty keys are written.
    bool m_clearAll = false;
    // The file holds the preferences table.
    bool m_hasTable = false;
    // The table or the format stamp is yet to be written, by the next save.
    bool m_schemaPending = false;
};

} // namespace Platform
