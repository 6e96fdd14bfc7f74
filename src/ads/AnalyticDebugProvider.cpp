/*
 * Turns analytics calls into lines of text and shows the recent ones on screen. The logging
 * methods build a line and pass it to PrintEventOnScreen, which stamps it with game time, finds
 * the text element and rewrites the whole text. No timer is involved, so an old line leaves the
 * screen only when a later call is printed. The on-screen switch and the text-element maker are
 * shared by all instances, while the event list and the cached element belong to one.
 */
#include "ads/AnalyticDebugProvider.h"

#include "ads/Dispatcher.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/TextSink.h"
#include "platform/Time.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

namespace Core::Analytics
{

namespace
{

// The function-local static holds its default from first use on, whatever order other files are
// initialised in.
AnalyticDebugProvider::TextElementMaker& Maker()
{
    static AnalyticDebugProvider::TextElementMaker maker = &AnalyticDebugProvider::MakeToolkitText;
    return maker;
}

} // namespace

void AnalyticDebugProvider::SetTextElementMaker(TextElementMaker maker)
{
    Maker() = std::move(maker);
}

Platform::TextSink* AnalyticDebugProvider::MakeToolkitText(Platform::SceneObject& object, Platform::SceneObject& canvas)
{
    constexpr int FONT_SIZE = 40;
    Platform::RectTransform& rect = Platform::RectTransform::Ensure(object);
    // Stays zero when the canvas has no rectangle, and the text then gets a zero size.
    glm::vec2 size(0.0f);
    if (const auto* canvasRect = canvas.GetComponent<Platform::RectTransform>())
    {
        // Anchored at the canvas's pivot with no offset: the text's pivot sits on the canvas's.
        rect.SetAnchors(canvasRect->Pivot(), canvasRect->Pivot());
        size = glm::vec2(canvasRect->Width(), canvasRect->Height());
    }
    const glm::vec3& scale = canvas.GetTransform().LocalScale();
    rect.SetAnchoredPosition(glm::vec2(0.0f));
    // A canvas of 1000 by 500 at scale 0.5 on both axes gives 500 by 250.
    rect.SetSizeDelta(glm::vec2(size.x * scale.x, size.y * scale.y));
    auto* text = object.AddComponent<Platform::Text>();
    text->SetFontSize(FONT_SIZE);
    text->SetColor(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    text->SetRaycastTarget(false);
    return text;
}

void AnalyticDebugProvider::StartSession()
{
    PrintEventOnScreen("START SESSION");
}

void AnalyticDebugProvider::FlushSession()
{
    PrintEventOnScreen("FLUSH SESSION");
}

void AnalyticDebugProvider::LogAdEventInternal(const std::string& eventName)
{
    PrintEventOnScreen(eventName);
}

void AnalyticDebugProvider::LogEventInternal(const std::string& eventName, const JsonTable* parameters)
{
    std::string line = eventName;
    if (parameters != nullptr)
    {
        for (const auto& [name, value] : *parameters)
        {
            // Event "win" with a parameter "level" whose text is "3" becomes "win:- level = 3".
            line += ":- " + name + " = " + Dispatcher::TextOf(value);
        }
    }
    PrintEventOnScreen(line);
}

void AnalyticDebugProvider::LogErrorEventInternal(const std::string& eventName, const std::string& errorDescription)
{
    PrintEventOnScreen("ERROR EVENT: " + eventName + ", " + errorDescription);
}

void AnalyticDebugProvider::StartTimedEventInternal(const std::string& eventName, const JsonTable* parameters)
{
    // CanSendEvent is asked about the prefixed name, and the same name is then logged.
    const std::string line = "START TIMED EVENT: " + eventName;
    if (CanSendEvent(line))
    {
        LogEventInternal(line, parameters);
    }
}

void AnalyticDebugProvider::StopTimedEventInternal(const std::string& eventName)
{
    PrintEventOnScreen("STOP TIMED EVENT: " + eventName);
}

Platform::TextSink* AnalyticDebugProvider::TextElement()
{
    // A plain pointer cannot tell that its component is gone, so the reference to that component
    // is tested with it.
    if (m_text != nullptr && m_textComponent)
    {
        return m_text;
    }
    m_text = nullptr;
    Platform::Engine& engine = Platform::Engine::Get();
    Platform::SceneObject* object = engine.FindObject(OBJECT_NAME);
    if (object == nullptr)
    {
        Platform::SceneObject* canvas = engine.FindObject(CANVAS_NAME);
        if (canvas == nullptr || !Maker())
        {
            return nullptr;
        }
        object = Platform::SceneObject::Create(OBJECT_NAME, canvas);
        // The maker's result is not used; the element is looked up below just as for an object
        // already in the scene.
        Maker()(*object, *canvas);
    }
    m_text = object->GetComponent<Platform::TextSink>();
    // A sink that is not a component gives null and is refused, since its lifetime could not be
    // followed.
    m_textComponent = dynamic_cast<Platform::Component*>(m_text);
    if (!m_textComponent)
    {
        m_text = nullptr;
    }
    return m_text;
}

void AnalyticDebugProvider::PrintEventOnScreen(const std::string& text)
{
    // Calls made while the switch is off are not recorded, so turning it on does not bring them
    // up.
    if (!s_activeScreenDebug)
    {
        return;
    }
    const double now = Platform::Time::TimeSinceStart();
    m_firedEvents.push_back(AnalyticEvent{text, now});
    Platform::TextSink* element = TextElement();
    // The event stays listed for a later print; nothing is trimmed until an element exists.
    if (element == nullptr)
    {
        return;
    }
    std::string shown;
    std::vector<AnalyticEvent> kept;
    // Runs from the newest entry back. At time 25.0 an entry stamped 15.5 stays, while one stamped
    // 15.0 goes, as its age of 10.0 is not below VISIBLE_TIME.
    for (auto it = m_firedEvents.rbegin(); it != m_firedEvents.rend(); ++it)
    {
        if (now - it->timeStamp < VISIBLE_TIME)
        {
            shown += it->eventName + "\n";
            kept.push_back(*it);
        }
    }
    // Reversed again, because the list itself is kept oldest first for push_back.
    m_firedEvents.assign(kept.rbegin(), kept.rend());
    element->SetText(shown);
}

} // namespace Core::Analytics
