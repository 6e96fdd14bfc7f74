#pragma once

#include "core/BaseBehaviour.h"
#include "core/WebImage.h"
#include "platform/Routine.h"

#include <functional>
#include <string>
#include <vector>

namespace Grovik
{

class BaseServer;

// Base of the scene components that own request objects or load remote images: when the
// component is destroyed, the request groups of its request objects and its image requests are
// cancelled, so late answers reach nobody. Requests already queued still run and fill the caches.
class RequestBaseBehaviour : public Core::BaseBehaviour
{
public:
    ~RequestBaseBehaviour() override;

    void RegisterServer(BaseServer* server);
    // Cancels the groups of every registered request object in registration order, then every
    // remembered image request in the order started, and forgets the image keys.
    virtual void CancelRequests();

    // Starts an image request and remembers its cancel key (an empty key is not remembered).
    void ImageRequest(const std::string& url, WebImage::SuccessCallback callback,
                      WebImage::FailedCallback failedCallback, WebImage::ProgressCallback progressCallback,
                      const std::string& cancelKey, float requestTimeout = -1.0f);

    // Calls the action after `delay` seconds of game time, unless this component is destroyed first.
    void RunActionAfterDelay(float delay, std::function<void()> action);
    // Calls the action after `frames` ends of frame (at once for 0 or less), unless this
    // component is destroyed first.
    void RunActionAfterFrame(int frames, std::function<void()> action);

    const std::vector<BaseServer*>& RegisteredServers() const { return m_serversObject; }
    const std::vector<std::string>& PendingImageRequests() const { return m_imageRequests; }

    void OnDestroy() override;

private:
    friend class BaseServer;

    // A request object released before its owner leaves the list.
    void UnregisterServer(BaseServer* server);

    static Platform::Routine DelayRoutine(float delay, std::function<void()> action);
    static Platform::Routine FrameRoutine(int frames, std::function<void()> action);

    std::vector<std::string> m_imageRequests;
    std::vector<BaseServer*> m_serversObject;
};

} // namespace Grovik
