/*
 * Passes button presses on a postcard to one callback, together with the postcard's address. Init
 * supplies both; the press handlers destroy the object where the button calls for it and then go
 * through Closed.
 */
#include "services/Postcard.h"

#include "platform/SceneObject.h"

namespace UI
{

void Postcard::Init(const std::string& url, ClosedCallback closedCallback)
{
    m_url = url;
    m_closedCallback = std::move(closedCallback);
}

void Postcard::OnContinuePressed()
{
    Platform::SceneObject::Destroy(Object());
    Closed("");
}

void Postcard::OnButtonPressed(const std::string& buttonId)
{
    if (buttonId == CONTINUE_BUTTON_ID)
    {
        Platform::SceneObject::Destroy(Object());
    }
    Closed(buttonId);
}

void Postcard::Closed(const std::string& buttonId)
{
    // Copied first: the callback may unload what holds this postcard.
    ClosedCallback callback = m_closedCallback;
    const std::string url = m_url;
    // A postcard without a callback is allowed; the press is then simply not reported.
    if (callback)
    {
        callback(url, buttonId);
    }
}

std::shared_ptr<Platform::Component> Postcard::Clone() const
{
    auto copy = std::make_shared<Postcard>();
    // The clone takes over the tag, address and callback, so a copy reports to the same receiver.
    // A new member has to be copied here too.
    CopyTagTo(*copy);
    copy->m_url = m_url;
    copy->m_closedCallback = m_closedCallback;
    return copy;
}

void Postcard::RegisterTag()
{
    RegisterTagComponent(TAG_COMPONENT, [](Platform::SceneObject& root) { return root.AddComponent<Postcard>(); });
}

} // namespace UI
