#pragma once

#include "ads/Provider.h"
#include "platform/Component.h"

#include <functional>
#include <string>
#include <vector>

namespace Platform
{
class SceneObject;
class TextSink;
} // namespace Platform

namespace Core::Analytics
{

// An on-screen list of the analytics calls of the last VISIBLE_TIME seconds of game time,
// newest first, in the text element of the scene object "AnalyticsDebug". Nothing registers
// it; it shows nothing until EnableOnScreenDebug(true).
//
// Without an "AnalyticsDebug" object, one is made under the debug menu's canvas object
// "DebugPopupCanvas" with a text element from the text-element maker (MakeToolkitText unless
// another is set); without that canvas (or with no maker) the calls are still listed and shown
// once a text element exists.
class AnalyticDebugProvider : public Provider
{
public:
    static constexpr double VISIBLE_TIME = 10.0;
    static constexpr const char* OBJECT_NAME = "AnalyticsDebug";
    static constexpr const char* CANVAS_NAME = "DebugPopupCanvas";
    static constexpr const char* NAME = "Debug";

    struct AnalyticEvent
    {
        std::string eventName;
        // Game time in seconds when it was shown.
        double timeStamp = 0.0;
    };

    // Adds the text element to a new "AnalyticsDebug" object under the canvas object: default
    // font, size 40, black, no touch target, at the canvas's place and of its scaled size.
    using TextElementMaker = std::function<Platform::TextSink*(Platform::SceneObject& object, Platform::SceneObject& canvas)>;
    // Null leaves the provider without a maker.
    static void SetTextElementMaker(TextElementMaker maker);
    // The default maker: a UI toolkit text in the default font, size 40, black, taking no
    // touches, its pivot on the canvas's pivot and its size the canvas's rectangle times the
    // canvas's scale on each axis.
    static Platform::TextSink* MakeToolkitText(Platform::SceneObject& object, Platform::SceneObject& canvas);

    AnalyticDebugProvider() : Provider(std::string(NAME)) {}

    void StartSession() override;
    void FlushSession() override;
    void LogAdEventInternal(const std::string& eventName) override;
    void LogEventInternal(const std::string& eventName, const JsonTable* parameters) override;
    void LogErrorEventInternal(const std::string& eventName, const std::string& errorDescription) override;
    void StartTimedEventInternal(const std::string& eventName, const JsonTable* parameters) override;
    void StopTimedEventInternal(const std::string& eventName) override;

    static void EnableOnScreenDebug(bool enabled) { s_activeScreenDebug = enabled; }
    static bool IsOnScreenDebugEnabled() { return s_activeScreenDebug; }

    void PrintEventOnScreen(const std::string& text);
    const std::vector<AnalyticEvent>& GetFiredEvents() const { return m_firedEvents; }

private:
    // The text element, found or made; null when there is none yet.
    Platform::TextSink* TextElement();

    static inline bool s_activeScreenDebug = false;
    std::vector<AnalyticEvent> m_firedEvents;
    Platform::TextSink* m_text = nullptr;
    Platform::Ref<Platform::Component> m_textComponent;
};

} // namespace Core::Analytics
