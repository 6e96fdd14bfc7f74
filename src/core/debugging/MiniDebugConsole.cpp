/*
 * Stores numbered log lines in a fixed set of slots and rebuilds the joined display text after
 * each added line. The static Log finds its target through one shared reference, which OnCreate
 * sets and OnDestroy clears, so a message logged while it is empty is dropped. The press handlers
 * only record the name of the state asked for.
 */
#include "core/debugging/MiniDebugConsole.h"

namespace Core::Debugging
{

namespace
{

Platform::Ref<MiniDebugConsole>& CurrentConsole()
{
    static Platform::Ref<MiniDebugConsole> current;
    return current;
}

} // namespace

void MiniDebugConsole::Log(const std::string& debugString, DebugColor color)
{
    MiniDebugConsole* console = Current();
    if (console == nullptr)
    {
        return;
    }
    if (color == DebugColor::WHITE)
    {
        console->AddLine(debugString);
    }
    else
    {
        // A red "low" is stored as "<color=red>low</color>"; AddLine then puts the line number
        // before the markup.
        console->AddLine(std::string("<color=") + ColorName(color) + ">" + debugString + "</color>");
    }
}

MiniDebugConsole* MiniDebugConsole::Current()
{
    return CurrentConsole().Get();
}

const char* MiniDebugConsole::ColorName(DebugColor color)
{
    switch (color)
    {
    case DebugColor::WHITE:
        return "white";
    case DebugColor::LIME:
        return "lime";
    case DebugColor::RED:
        return "red";
    case DebugColor::BLUE:
        return "blue";
    }
    // Reached only by a value cast from outside the enumerators.
    return "white";
}

void MiniDebugConsole::OnCreate()
{
    CurrentConsole() = Platform::Ref<MiniDebugConsole>(this);
    m_lines.assign(static_cast<size_t>(m_bufferSize), std::string());
    m_lineCount = 1;
    m_writePosition = 0;
    m_text.clear();
}

void MiniDebugConsole::OnDestroy()
{
    // Only the current console gives its place up: an older one leaves the newer in place.
    if (CurrentConsole().Get() == this)
    {
        CurrentConsole().Reset();
    }
}

void MiniDebugConsole::OnPressedDown()
{
    m_requestedState = INTRO_STATE;
}

void MiniDebugConsole::OnPressedUp()
{
    m_requestedState = OUTRO_STATE;
}

void MiniDebugConsole::OntestPressed()
{
}

void MiniDebugConsole::AddLine(const std::string& line)
{
    // The slots are created in OnCreate; before that there is nowhere to write.
    if (m_lines.empty())
    {
        return;
    }
    m_lines[static_cast<size_t>(m_writePosition)] = std::to_string(m_lineCount) + ">" + line;
    ++m_lineCount;
    m_writePosition = (m_writePosition + 1) % m_bufferSize;

    m_text.clear();
    // The next slot to be written holds the oldest line once the ring is full, so reading starts
    // there. Before that the unused slots are empty and skipped; a stored line always has at least
    // its number and ">".
    for (int i = 0; i < m_bufferSize; ++i)
    {
        const std::string& stored = m_lines[static_cast<size_t>((m_writePosition + i) % m_bufferSize)];
        if (stored.empty())
        {
            continue;
        }
        if (!m_text.empty())
        {
            m_text += "\n";
        }
        m_text += stored;
    }
}

} // namespace Core::Debugging
