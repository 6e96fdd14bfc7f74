/*
 * Fetches asset bundles by URL and version and keeps them in m_bundleLookup for later fetches. A
 * held bundle is answered at once; otherwise a routine runs DownloadAndCache, which downloads it
 * or waits for another fetch of the same key, and then calls inTime or the error callback. Asset
 * fetches go on through Answer, which loads the asset from the bundle and checks its type. Both
 * maps of state use the key made by URLWithVersionNumber, so every lookup must build its key
 * there.
 */
#include "services/AssetDownloadManager.h"

#include "services/DownloadedAsset.h"
#include "services/TextManager.h"

#include "platform/AssetBundleCache.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

#include <utility>

namespace Core::AssetDownload
{

// The version is part of the key, so two versions of one URL are held and downloaded separately.
std::string AssetDownloadManager::URLWithVersionNumber(const std::string& url, int version)
{
    return url + VERSION_EXTENSION + std::to_string(version);
}

// Drops the held bundles from the lookup without calling Unload on them, unlike DeleteAssetBundle.
void AssetDownloadManager::Init()
{
    m_bundleLookup.clear();
    m_inFlight.clear();
}

// For a held bundle the callback runs inside this call, before it returns, and the time limit
// plays no part. Callers must be ready for that.
void AssetDownloadManager::FetchAsset(const std::string& url, const std::string& assetType, float timeLimit,
                                      const std::string& assetName, AssetCallback success, ErrorCallback error, int version)
{
    auto held = m_bundleLookup.find(URLWithVersionNumber(url, version));
    if (held != m_bundleLookup.end())
    {
        Answer(url, held->second, assetType, assetName, success, error);
        return;
    }
    StartRoutine(DownloadAndCacheAsset(url, assetType, timeLimit, assetName, std::move(success), std::move(error), version),
                 "DownloadAndCacheAsset");
}

void AssetDownloadManager::FetchAssetBundle(const std::string& url, float timeLimit, BundleCallback success,
                                            ErrorCallback error, int version)
{
    auto held = m_bundleLookup.find(URLWithVersionNumber(url, version));
    if (held != m_bundleLookup.end())
    {
        if (success)
        {
            success(url, held->second);
        }
        return;
    }
    StartRoutine(DownloadAndCacheAssetBundle(url, timeLimit, std::move(success), std::move(error), version),
                 "DownloadAndCacheAssetBundle");
}

bool AssetDownloadManager::DeleteAssetBundle(const std::string& url, int version)
{
    auto held = m_bundleLookup.find(URLWithVersionNumber(url, version));
    if (held == m_bundleLookup.end())
    {
        return false;
    }
    // Copied out first, because the erase destroys the map entry.
    Bundle bundle = held->second;
    m_bundleLookup.erase(held);
    bundle->Unload();
    return true;
}

// Unloads the bundle even when no key holds it; the result only tells whether an entry was
// removed. The erase waits until the loop is over, as it would invalidate the iterator.
bool AssetDownloadManager::DeleteAssetBundle(const Bundle& bundle)
{
    if (bundle == nullptr)
    {
        return false;
    }
    auto last = m_bundleLookup.end();
    for (auto it = m_bundleLookup.begin(); it != m_bundleLookup.end(); ++it)
    {
        if (it->second == bundle)
        {
            last = it;
        }
    }
    const bool found = last != m_bundleLookup.end();
    if (found)
    {
        m_bundleLookup.erase(last);
    }
    bundle->Unload();
    return found;
}

AssetDownloadManager::Asset AssetDownloadManager::AssetFromAssetBundle(const Bundle& bundle, const std::string& assetName)
{
    if (bundle == nullptr)
    {
        return {};
    }
    Platform::AssetBundleLoadSettings settings;
    settings.lookupText = [](const std::string& key) { return Localisation::TextManager::Get(key); };
    // Hands the root's tag to DownloadedAsset, the component Answer looks for when it checks the
    // type.
    settings.attachTag = [](Platform::SceneObject& root, const Platform::UINodeDescription::Tag& tag) {
        DownloadedAsset::AttachTag(root, tag);
    };
    return bundle->LoadAsset(assetName, settings);
}

bool AssetDownloadManager::IsHeld(const std::string& url, int version) const
{
    return m_bundleLookup.count(URLWithVersionNumber(url, version)) > 0;
}

// Ends an asset fetch with one callback at most. The type is checked only for scene objects, which
// must carry a DownloadedAsset that accepts assetType; other assets pass by merely being there. A
// null bundle gives an empty asset and so the error.
void AssetDownloadManager::Answer(const std::string& url, const Bundle& bundle, const std::string& assetType,
                                  const std::string& assetName, const AssetCallback& success, const ErrorCallback& error)
{
    const Asset asset = AssetFromAssetBundle(bundle, assetName);
    bool acceptable = static_cast<bool>(asset);
    if (acceptable && asset.IsObject())
    {
        const DownloadedAsset* tag = asset.object->GetComponent<DownloadedAsset>();
        acceptable = tag != nullptr && tag->IsAssetType(assetType);
    }
    if (!acceptable)
    {
        Platform::Log::Warning("The asset \"" + assetName + "\" of " + url + " is missing or not of the type " + assetType);
        if (error)
        {
            error(url);
        }
        return;
    }
    if (success)
    {
        success(url, asset);
    }
}

Platform::Routine AssetDownloadManager::DownloadAndCache(std::string url, float timeLimit, int version,
                                                         std::function<void(const Bundle& bundle)> inTime, ErrorCallback error)
{
    if (!Platform::AssetBundleCache::IsReady())
    {
        co_await Platform::WaitUntil{[] { return Platform::AssetBundleCache::IsReady(); }};
    }
    const std::string key = URLWithVersionNumber(url, version);
    // The clock starts once the cache is ready: with 5 seconds of waiting for it, a 3 second
    // download still meets a limit of 4. A fetch that joins a running download counts only its own
    // wait.
    const double start = Platform::Time::UnscaledTimeSinceStart();
    if (m_inFlight.count(key) > 0)
    {
        // Another fetch downloads this key: its bundle (or its failure) answers this one too.
        // (Awaited conditions capture by reference only: the compiler destroys an awaited
        // temporary's captured strings twice.)
        co_await Platform::WaitWhile{[this, &key] { return m_inFlight.count(key) > 0; }};
    }
    else
    {
        // Entered before the first wait on the download, so a fetch that starts meanwhile joins
        // this one.
        m_inFlight.insert(key);
        // Cast to unsigned, -1 would become 4294967295, so negative versions download as 0. The
        // key keeps the number as given.
        auto download = std::make_unique<Platform::AssetBundleDownload>(url, static_cast<uint32_t>(std::max(version, 0)));
        if (!download->IsDone())
        {
            co_await Platform::WaitUntil{[&download] { return download->IsDone(); }};
        }
        // Nothing suspends between this erase and storing the bundle, so a waiting fetch that
        // resumes finds either the bundle or a finished failure.
        m_inFlight.erase(key);
        if (download->HasError())
        {
            Platform::Log::Warning("The asset bundle " + url + " could not be had: " + download->Error());
        }
        else
        {
            m_bundleLookup[key] = download->Bundle();
        }
    }
    auto held = m_bundleLookup.find(key);
    const double elapsed = Platform::Time::UnscaledTimeSinceStart() - start;
    // Covers a failed download and a late one alike. Reaching the limit exactly is already late,
    // so a limit of 0 fails even if the download finished at once.
    if (held == m_bundleLookup.end() || elapsed >= static_cast<double>(timeLimit))
    {
        // A late bundle stays registered, so the next fetch is answered at once.
        if (error)
        {
            error(url);
        }
        co_return;
    }
    // Called without a null test: both callers pass a filled function, which does its own checks.
    inTime(held->second);
}

// Parameters are taken by value because the routine outlives the call that started it. The error
// callback is copied to both places that may need it: DownloadAndCache for a failed or late
// bundle, Answer for an unfit asset.
Platform::Routine AssetDownloadManager::DownloadAndCacheAsset(std::string url, std::string assetType, float timeLimit,
                                                              std::string assetName, AssetCallback success,
                                                              ErrorCallback error, int version)
{
    std::function<void(const Bundle&)> inTime = [url, assetType, assetName, success, error](const Bundle& bundle) {
        Answer(url, bundle, assetType, assetName, success, error);
    };
    Platform::Routine road = DownloadAndCache(url, timeLimit, version, std::move(inTime), error);
    co_await std::move(road);
}

Platform::Routine AssetDownloadManager::DownloadAndCacheAssetBundle(std::string url, float timeLimit, BundleCallback success,
                                                                    ErrorCallback error, int version)
{
    // The success callback may be null, so it is wrapped in a function that can always be called.
    std::function<void(const Bundle&)> inTime = [url, success](const Bundle& bundle) {
        if (success)
        {
            success(url, bundle);
        }
    };
    Platform::Routine road = DownloadAndCache(url, timeLimit, version, std::move(inTime), error);
    co_await std::move(road);
}

} // namespace Core::AssetDownload
