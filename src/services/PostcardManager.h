#pragma once

#include "services/AssetDownloadManager.h"
#include "services/PostcardServer.h"

#include "core/MonoSingleton.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace GrovikObjects
{
class PostcardData;
}

namespace Platform
{
class SceneObject;
}

namespace UI
{

// Postcards: messages the backend schedules for a window of time and a moment of the game
// flow, each a screen object in an asset bundle below the postcard address. The manager lists
// them when it is made, shows the first due one when a caller asks for a moment, fetches the
// other due ones ahead, remembers which were shown ("already_seen") and unloads a bundle when
// its postcard is closed.
//
// A postcard is shown only when its bundle comes within FETCH_TIMEOUT (in practice when it was
// fetched before); a slower bundle is kept by the download manager and shown by the next call
// for a matching moment. Bundle file names from the server are taken only as path segments of
// letters, digits, ".", "_" and "-" (no "." or ".." segment); any other postcard is skipped.
class PostcardManager : public Core::MonoSingleton<PostcardManager>, public PostcardServer::IDelegate
{
public:
    enum class Location : int32_t
    {
        NONE = 0,
        BOOT = 1,
        RESET = 2,
        AFTER_PLAY = 3,
        BEFORE_PLAY = 4,
        ANY = 5,
    };

    struct PostcardRequest
    {
        std::string m_assetBundleURL;
        int64_t m_showTime = 0;
        int64_t m_expiryTime = 0;
        Location m_location = Location::ANY;
        bool m_alreadyShown = false;
        bool m_fetchPending = false;
        // Where it is to be shown; a parent gone by the time the bundle comes shows nothing.
        std::weak_ptr<Platform::SceneObject> m_requestedParent;
    };

    static constexpr const char* POSTCARD_ASSET_NAME = "Main";
    static constexpr const char* POSTCARD_ASSET_TYPE = "DEFAULT";
    static constexpr float FETCH_TIMEOUT = 0.5f;
    static constexpr int BUNDLE_VERSION = 1;
    static constexpr const char* SAVE_KEY = "already_seen";

    // The postcard address: an https address ending in "/" (the build's by default). False, and
    // nothing changed, for anything else.
    static bool SetS3URL(const std::string& url);
    static const std::string& S3URL();

    void FetchPostcardsData();
    void GetPostcardsSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& reply) override;
    void GetPostcardsFail(const JsonTable& error) override { (void)error; }

    void TryToShowMessage(Location moment, Platform::SceneObject* parent);
    PostcardRequest* GetRequestByURL(const std::string& url);
    const std::vector<PostcardRequest>& Requests() const { return m_requestList; }

    // The bundle address of a file name, or nothing for a name that is not allowed.
    static std::optional<std::string> FullPath(const std::string& fileName);
    static Location LocationFromName(const std::string& name);

    void SaveState();
    void LoadState();

    void LoadAssetSuccessDisplay(const std::string& url, const Core::AssetDownload::AssetDownloadManager::Asset& asset);
    void LoadAssetSuccessDoNothing(const std::string& url, const Core::AssetDownload::AssetDownloadManager::Asset& asset);
    void LoadFailure(const std::string& url);
    void ClearRequestPending(const std::string& url);
    void ShowPostcard(const std::string& url, Platform::SceneObject& asset, Platform::SceneObject& parent);
    void PostcardClosed(const std::string& url, const std::string& buttonId);

protected:
    void Init() override;

private:
    void AddPostcardRequest(const GrovikObjects::PostcardData& document);
    void Fetch(const std::string& url, bool display);

    std::vector<PostcardRequest> m_requestList;
    std::unique_ptr<PostcardServer> m_server;
};

} // namespace UI
