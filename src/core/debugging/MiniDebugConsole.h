#pragma once

#include "platform/Component.h"

#include <string>
#include <vector>

namespace Core::Debugging
{

// A small on-screen ring of the 26 most recent numbered lines ("7>text"), oldest first. The
// newest console created is the current one; Log writes to it, or does nothing without one.
class MiniDebugConsole : public Platform::Component
{
public:
    enum class DebugColor
    {
        WHITE = 0,
        LIME = 1,
        RED = 2,
        BLUE = 3,
    };

    static constexpr int BUFFER_SIZE = 26;
    static constexpr const char* INTRO_STATE = "Intro";
    static constexpr const char* OUTRO_STATE = "Outro";

    // Adds a line to the current console; a colour other than white wraps it in colour markup.
    static void Log(const std::string& debugString, DebugColor color = DebugColor::WHITE);
    static MiniDebugConsole* Current();
    // "white", "lime", "red", "blue".
    static const char* ColorName(DebugColor color);

    void OnCreate() override;
    void OnDestroy() override;

    void OnPressedDown();
    void OnPressedUp();
    void OntestPressed();

    // What the console's text element shows: the stored lines, oldest first, joined by "\n".
    const std::string& Text() const { return m_text; }
    // The animator state last asked for ("Intro" or "Outro"; empty before).
    const std::string& RequestedAnimatorState() const { return m_requestedState; }

private:
    void AddLine(const std::string& line);

    std::vector<std::string> m_lines;
    int m_bufferSize = BUFFER_SIZE;
    int m_lineCount = 1;
    int m_writePosition = 0;
    std::string m_text;
    std::string m_requestedState;
};

} // namespace Core::Debugging
