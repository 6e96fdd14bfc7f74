/*
 * Keeps two lists for a scene component, its registered request objects and its image cancel keys,
 * and works through both when the component is cancelled or destroyed. OnDestroy cancels while the
 * component is still whole; the destructor then only cuts the back pointers of request objects
 * that are still registered. Delayed actions run as coroutines handed to StartRoutine.
 */
#include "backend/RequestBaseBehaviour.h"

#include "backend/BaseServer.h"

#include <algorithm>
#include <utility>

namespace Grovik
{

RequestBaseBehaviour::~RequestBaseBehaviour()
{
    // Request objects that outlive their owner must not reach back into it.
    for (BaseServer* server : m_serversObject)
    {
        server->m_owner = nullptr;
    }
}

void RequestBaseBehaviour::RegisterServer(BaseServer* server)
{
    // Null is ignored, so the loops over the list can dereference its entries unchecked.
    if (server != nullptr)
    {
        m_serversObject.push_back(server);
    }
}

void RequestBaseBehaviour::UnregisterServer(BaseServer* server)
{
    // Removes every occurrence of the pointer; an unknown one changes nothing.
    m_serversObject.erase(std::remove(m_serversObject.begin(), m_serversObject.end(), server), m_serversObject.end());
}

void RequestBaseBehaviour::CancelRequests()
{
    // A cancel may release request objects; walk a copy.
    const std::vector<BaseServer*> servers = m_serversObject;
    for (BaseServer* server : servers)
    {
        // An earlier cancel in this loop may have unregistered this one, leaving a dangling
        // pointer in the copy.
        if (std::find(m_serversObject.begin(), m_serversObject.end(), server) != m_serversObject.end())
        {
            server->CancelRequests();
        }
    }
    std::vector<std::string> keys;
    // The swap empties the member first, so keys added during the cancels wait for the next call.
    keys.swap(m_imageRequests);
    for (const std::string& key : keys)
    {
        WebImage::CancelRequest(key);
    }
}

void RequestBaseBehaviour::ImageRequest(const std::string& url, WebImage::SuccessCallback callback,
                                        WebImage::FailedCallback failedCallback,
                                        WebImage::ProgressCallback progressCallback, const std::string& cancelKey,
                                        float requestTimeout)
{
    if (!cancelKey.empty())
    {
        // Remembered before the request starts, so a cancel from within a callback already finds
        // the key.
        m_imageRequests.push_back(cancelKey);
    }
    WebImage::Request(url, std::move(callback), std::move(failedCallback), std::move(progressCallback), cancelKey,
                      requestTimeout);
}

void RequestBaseBehaviour::RunActionAfterDelay(float delay, std::function<void()> action)
{
    StartRoutine(DelayRoutine(delay, std::move(action)), "RunActionAfterDelay");
}

void RequestBaseBehaviour::RunActionAfterFrame(int frames, std::function<void()> action)
{
    if (frames <= 0)
    {
        // Runs inside this call, before it returns; an empty action is skipped.
        if (action)
        {
            action();
        }
        return;
    }
    StartRoutine(FrameRoutine(frames, std::move(action)), "RunActionAfterFrame");
}

// Both routines are static and take their arguments by value, so the coroutine frame owns the
// action across the waits.
Platform::Routine RequestBaseBehaviour::DelayRoutine(float delay, std::function<void()> action)
{
    co_await Platform::WaitForSeconds{delay};
    if (action)
    {
        action();
    }
}

Platform::Routine RequestBaseBehaviour::FrameRoutine(int frames, std::function<void()> action)
{
    for (int i = 0; i < frames; ++i)
    {
        co_await Platform::EndOfFrame{};
    }
    if (action)
    {
        action();
    }
}

void RequestBaseBehaviour::OnDestroy()
{
    CancelRequests();
    Core::BaseBehaviour::OnDestroy();
}

} // namespace Grovik
