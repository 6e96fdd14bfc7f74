#pragma once

#include "platform/Preferences.h"

#include <filesystem>
#include <optional>
#include <string>

namespace Platform
{

// Protected storage for secrets (access keys, tokens): string values by key, in a file of its
// own that only the owner may read or write (mode 0600, checked and put right on every open).
// Every set and delete is on disk when the call returns; when the write fails the call throws
// StorageError and the store keeps its previous value. Values are never logged.
//
// Same file format as Preferences (which it is built on). Main thread only.
class CredentialStore
{
public:
    static constexpr const char* FILE_NAME = "credentials.db";

    // Opens or creates the file (and its folder). Throws StorageError like Preferences.
    explicit CredentialStore(const std::filesystem::path& file);

    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);

    const std::filesystem::path& File() const { return m_store.File(); }

    // The app's shared store at <dataFolder>/credentials.db, opened by the app start-up.
    static void OpenShared(const std::filesystem::path& dataFolder);
    // Throws std::logic_error when the shared store is not open.
    static CredentialStore& Shared();
    static bool IsSharedOpen();
    static void CloseShared();

private:
    // Creates the folder and the file owner-only, or puts an existing file's mode right.
    static std::filesystem::path PrepareFile(const std::filesystem::path& file);
    // Saves the pending change of key; on failure puts key back to savedValue and rethrows.
    void SaveOrRevert(const std::string& key, const std::optional<Preferences::Value>& savedValue);

    Preferences m_store;
};

} // namespace Platform
