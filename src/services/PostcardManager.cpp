/*
 * Turns the backend's scheduled postcards into a list of requests keyed by bundle address, then
 * shows or prefetches those that are due. Init starts the server fetch; each answer adds requests
 * and restores their shown flags. TryToShowMessage picks the due ones and Fetch hands them to the
 * download manager, whose callbacks find the request again by its address. The pending flag is set
 * before a download starts and must be cleared on every outcome, or that postcard is not fetched
 * again.
 */
#include "services/PostcardManager.h"

#include "services/Postcard.h"
#include "services/PostcardData.h"

#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "core/BuildConfig.h"
#include "core/Date.h"
#include "core/JSON.h"
#include "core/savedata/SaveDataManager.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"

#include <algorithm>

namespace UI
{

namespace
{

using Core::AssetDownload::AssetDownloadManager;

// Shared by SetS3URL and FullPath. A change affects addresses built later; requests already listed
// keep the address they were made with.
std::string& BaseAddress()
{
    static std::string address = Core::BuildConfig::POSTCARD_BASE_URL;
    return address;
}

bool IsSegmentCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
}

} // namespace

bool PostcardManager::SetS3URL(const std::string& url)
{
    if (url.rfind("https://", 0) != 0 || url.back() != '/' || url.size() <= std::char_traits<char>::length("https://"))
    {
        Platform::Log::Warning("The postcard address must be an https address ending in \"/\"");
        return false;
    }
    BaseAddress() = url;
    return true;
}

const std::string& PostcardManager::S3URL()
{
    return BaseAddress();
}

void PostcardManager::Init()
{
    Postcard::RegisterTag();
    FetchPostcardsData();
}

void PostcardManager::FetchPostcardsData()
{
    // The adapter has to stay alive in m_server, because its answer callback holds a pointer to
    // it. Another call replaces the earlier adapter.
    m_server = std::make_unique<PostcardServer>(this);
    m_server->GetPostcards();
}

// Checks the name segment by segment and joins the segments again behind the base address.
// "cards/may.zip" passes; "/may.zip", "cards//may.zip" and "cards/" each contain an empty segment
// and give nothing, and "../may.zip" fails at its first segment.
std::optional<std::string> PostcardManager::FullPath(const std::string& fileName)
{
    std::string path;
    size_t start = 0;
    // The comparison includes the end, so one more pass sees the empty segment after a trailing
    // "/" and the single one of an empty name. After the last segment start is size + 1, which
    // ends the loop.
    while (start <= fileName.size())
    {
        size_t slash = fileName.find('/', start);
        if (slash == std::string::npos)
        {
            slash = fileName.size();
        }
        const std::string segment = fileName.substr(start, slash - start);
        if (segment.empty() || segment == "." || segment == ".." ||
            !std::all_of(segment.begin(), segment.end(), IsSegmentCharacter))
        {
            return std::nullopt;
        }
        path += (path.empty() ? "" : "/") + Grovik::Server::EscapeQueryText(segment);
        start = slash + 1;
    }
    return BaseAddress() + path;
}

// The match is exact and case-sensitive, so "boot" or a missing location gives ANY.
PostcardManager::Location PostcardManager::LocationFromName(const std::string& name)
{
    if (name == "BEFORE_PLAY")
    {
        return Location::BEFORE_PLAY;
    }
    if (name == "AFTER_PLAY")
    {
        return Location::AFTER_PLAY;
    }
    if (name == "BOOT")
    {
        return Location::BOOT;
    }
    if (name == "RESET")
    {
        return Location::RESET;
    }
    return Location::ANY;
}

void PostcardManager::GetPostcardsSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& reply)
{
    if (reply == nullptr)
    {
        return;
    }
    // The answer's order is kept in the list, and it matters: of several due postcards,
    // TryToShowMessage displays the first. An id without a PostcardData hit is passed over.
    for (const std::string& id : reply->GetOrder())
    {
        if (auto document = reply->GetHit<GrovikObjects::PostcardData>(id))
        {
            AddPostcardRequest(*document);
        }
    }
    // Comes after the loop because LoadState writes into requests that are already listed.
    LoadState();
}

void PostcardManager::AddPostcardRequest(const GrovikObjects::PostcardData& document)
{
    const std::string fileName = document.unityAssetBundleURL.value_or("");
    std::optional<std::string> address = FullPath(fileName);
    if (!address)
    {
        Platform::Log::Warning("Postcard " + document.objectID.value_or("?") + " skipped: its bundle name \"" + fileName +
                               "\" is no plain file path");
        return;
    }
    // The fresh answer can repeat what the cached one brought. The listed request stays as it is,
    // window and moment included, so its pending and shown flags survive. Two documents with the
    // same bundle count as one postcard.
    if (GetRequestByURL(*address) != nullptr)
    {
        return;
    }
    PostcardRequest request;
    request.m_assetBundleURL = *address;
    request.m_showTime = document.periodStart;
    request.m_expiryTime = document.periodEnd;
    request.m_location = LocationFromName(document.location.value_or(""));
    m_requestList.push_back(std::move(request));
}

// The pointer leads into m_requestList and dangles once the vector grows, so use it at once. Code
// that waits for a download keeps the address instead.
PostcardManager::PostcardRequest* PostcardManager::GetRequestByURL(const std::string& url)
{
    for (PostcardRequest& request : m_requestList)
    {
        if (request.m_assetBundleURL == url)
        {
            return &request;
        }
    }
    return nullptr;
}

void PostcardManager::SaveState()
{
    JsonTable seen;
    // The table is rebuilt from the current list, so addresses no longer listed drop out of the
    // save data.
    for (const PostcardRequest& request : m_requestList)
    {
        seen.Set(request.m_assetBundleURL, JsonValue(request.m_alreadyShown));
    }
    std::optional<std::string> text = JSON::JsonEncode(JsonValue(std::move(seen)));
    if (text)
    {
        Core::Utils::SaveDataManager::SetString(SAVE_KEY, *text);
        // Written now: a postcard once shown is never shown again, a crash before the next
        // pause included.
        if (Core::Utils::SaveDataManager* store = Core::Utils::SaveDataManager::Instance())
        {
            store->Save(false);
        }
    }
}

void PostcardManager::LoadState()
{
    const std::string text = Core::Utils::SaveDataManager::GetString(SAVE_KEY, "");
    if (text.empty())
    {
        return;
    }
    bool ok = false;
    JsonValue seen = JSON::JsonDecode(text, ok);
    if (!ok || !seen.IsTable())
    {
        return;
    }
    for (PostcardRequest& request : m_requestList)
    {
        // An address that is absent, or whose value is no bool, leaves the flag as it was, so a
        // new postcard stays unshown.
        const JsonValue* shown = seen.AsTable().Find(request.m_assetBundleURL);
        if (shown != nullptr && shown->IsBool())
        {
            request.m_alreadyShown = shown->AsBool();
        }
    }
}

void PostcardManager::TryToShowMessage(Location moment, Platform::SceneObject* parent)
{
    const int64_t now = Core::Utils::Date::GetEpochTimeMills();
    // Addresses are copied here and fetched after the loop, because a callback can run inside
    // Fetch, as LoadFailure does when there is no download manager.
    std::vector<std::string> due;
    for (PostcardRequest& request : m_requestList)
    {
        const bool forMoment = request.m_location == Location::ANY || request.m_location == moment;
        // Both ends of the window are exclusive: with a start of 1000 and an end of 2000, the
        // postcard is due from 1001 to 1999. An end left at 0 is never due.
        if (!request.m_alreadyShown && !request.m_fetchPending && forMoment && request.m_showTime < now &&
            now < request.m_expiryTime)
        {
            request.m_fetchPending = true;
            // due is still empty at the first match, so that request alone gets the parent; it is
            // also index 0 below, the one fetched for display.
            if (due.empty() && parent != nullptr)
            {
                request.m_requestedParent = parent->weak_from_this();
            }
            due.push_back(request.m_assetBundleURL);
        }
    }
    for (size_t i = 0; i < due.size(); ++i)
    {
        Fetch(due[i], i == 0);
    }
}

void PostcardManager::Fetch(const std::string& url, bool display)
{
    AssetDownloadManager* downloads = AssetDownloadManager::Instance();
    if (downloads == nullptr)
    {
        LoadFailure(url);
        return;
    }
    // The callbacks hold a Ref and not a plain pointer, so an answer that arrives after the
    // manager is gone is dropped.
    Platform::Ref<PostcardManager> self(this);
    auto success = [self, display](const std::string& address, const AssetDownloadManager::Asset& asset) {
        if (PostcardManager* manager = self.Get())
        {
            display ? manager->LoadAssetSuccessDisplay(address, asset) : manager->LoadAssetSuccessDoNothing(address, asset);
        }
    };
    auto failure = [self](const std::string& address) {
        if (PostcardManager* manager = self.Get())
        {
            manager->LoadFailure(address);
        }
    };
    downloads->FetchAsset(url, POSTCARD_ASSET_TYPE, FETCH_TIMEOUT, POSTCARD_ASSET_NAME, success, failure, BUNDLE_VERSION);
}

void PostcardManager::LoadAssetSuccessDisplay(const std::string& url, const AssetDownloadManager::Asset& asset)
{
    PostcardRequest* request = GetRequestByURL(url);
    if (request == nullptr)
    {
        return;
    }
    // Cleared before the early returns, so a postcard that could not be shown now can be tried
    // again at the next matching moment.
    request->m_fetchPending = false;
    if (!asset.IsObject())
    {
        return;
    }
    std::shared_ptr<Platform::SceneObject> parent = request->m_requestedParent.lock();
    // An object may be marked destroyed while a shared pointer still holds its memory, hence both
    // tests. The shown flag stays false on this path.
    if (parent == nullptr || parent->IsDestroyed())
    {
        Platform::Log::Warning("Postcard " + url + " not shown: the place it was asked for is gone");
        return;
    }
    ShowPostcard(url, *asset.object, *parent);
    request->m_alreadyShown = true;
    SaveState();
}

void PostcardManager::LoadAssetSuccessDoNothing(const std::string& url, const AssetDownloadManager::Asset& asset)
{
    (void)asset;
    // The prefetch is over; the request is free again for a later call to fetch it for display.
    ClearRequestPending(url);
}

void PostcardManager::LoadFailure(const std::string& url)
{
    ClearRequestPending(url);
}

void PostcardManager::ClearRequestPending(const std::string& url)
{
    if (PostcardRequest* request = GetRequestByURL(url))
    {
        request->m_fetchPending = false;
    }
}

void PostcardManager::ShowPostcard(const std::string& url, Platform::SceneObject& asset, Platform::SceneObject& parent)
{
    // The screen gets a copy under the parent, so the loaded asset remains the template.
    Platform::SceneObject* copy = Platform::SceneObject::Instantiate(asset, &parent);
    if (copy == nullptr)
    {
        return;
    }
    copy->SetActive(true);
    if (Postcard* postcard = copy->GetComponent<Postcard>())
    {
        Platform::Ref<PostcardManager> self(this);
        postcard->SetClosedCallback([self](const std::string& address, const std::string& buttonId) {
            if (PostcardManager* manager = self.Get())
            {
                manager->PostcardClosed(address, buttonId);
            }
        });
        postcard->SetURL(url);
    }
}

void PostcardManager::PostcardClosed(const std::string& url, const std::string& buttonId)
{
    (void)buttonId;
    if (AssetDownloadManager* downloads = AssetDownloadManager::Instance())
    {
        // Address and version must be the same pair that Fetch used, since together they name the
        // bundle.
        downloads->DeleteAssetBundle(url, BUNDLE_VERSION);
    }
}

} // namespace UI
