#pragma once

#include "core/MonoSingleton.h"

#include "platform/AssetBundle.h"
#include "platform/Routine.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

namespace Core::AssetDownload
{

// Downloads asset bundles through the platform's versioned bundle cache, keeps each loaded
// bundle under its address and version for the run, hands out an asset of a bundle and
// unloads a bundle when asked.
//
// A fetch has a time limit (seconds of real time): a bundle that arrives within it is handed
// over; a slower one is kept for the next fetch and this one reports an error. An asset is
// handed over only when it exists and, for an object, when its root carries a DownloadedAsset
// tag of the asked type; this holds for a kept bundle as for a downloaded one. A second fetch
// of an address and version whose download is under way waits for that download instead of
// starting another. Callbacks run on the main thread, a kept bundle's at once.
class AssetDownloadManager : public Core::MonoSingleton<AssetDownloadManager>
{
public:
    static constexpr const char* VERSION_EXTENSION = ":VERSION-";

    using Asset = Platform::AssetBundle::Asset;
    using Bundle = std::shared_ptr<Platform::AssetBundle>;
    using AssetCallback = std::function<void(const std::string& url, const Asset& asset)>;
    using BundleCallback = std::function<void(const std::string& url, const Bundle& bundle)>;
    using ErrorCallback = std::function<void(const std::string& url)>;

    // The key of a bundle: the address, ":VERSION-" and the version.
    static std::string URLWithVersionNumber(const std::string& url, int version);

    void FetchAsset(const std::string& url, const std::string& assetType, float timeLimit, const std::string& assetName,
                    AssetCallback success, ErrorCallback error, int version);
    void FetchAssetBundle(const std::string& url, float timeLimit, BundleCallback success, ErrorCallback error, int version);

    // Unloads the bundle of that key with everything built from it and forgets the key; false
    // when the key is not held.
    bool DeleteAssetBundle(const std::string& url, int version);
    // Unloads the bundle (always) and forgets the last key holding it; true when one did.
    bool DeleteAssetBundle(const Bundle& bundle);

    // The main asset for an empty name, else the asset of that name; empty when absent. An
    // object is built with the game's texts and tag components.
    static Asset AssetFromAssetBundle(const Bundle& bundle, const std::string& assetName);

    bool IsHeld(const std::string& url, int version) const;
    size_t HeldCount() const { return m_bundleLookup.size(); }

protected:
    void Init() override;

private:
    // The one road of both fetches: waits for the cache, downloads (or waits for the download
    // of the key already under way), registers the bundle and answers whether it came in time.
    Platform::Routine DownloadAndCache(std::string url, float timeLimit, int version,
                                       std::function<void(const Bundle& bundle)> inTime, ErrorCallback error);
    Platform::Routine DownloadAndCacheAsset(std::string url, std::string assetType, float timeLimit, std::string assetName,
                                            AssetCallback success, ErrorCallback error, int version);
    Platform::Routine DownloadAndCacheAssetBundle(std::string url, float timeLimit, BundleCallback success,
                                                  ErrorCallback error, int version);
    // Hands the asset over when it passes the checks, else reports the error.
    static void Answer(const std::string& url, const Bundle& bundle, const std::string& assetType,
                       const std::string& assetName, const AssetCallback& success, const ErrorCallback& error);

    std::map<std::string, Bundle> m_bundleLookup;
    std::set<std::string> m_inFlight;
};

} // namespace Core::AssetDownload
