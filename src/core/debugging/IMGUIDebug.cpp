/*
 * Shows log text in tabs on an in-game console and stops game time while it is open. OnStart
 * registers a log listener that fills the first tab and a drawer that calls OnGUI, while Log
 * appends to the tab of a given name and creates it if needed. Names and texts are parallel lists
 * behind one mutex, and drawing works on copies of them. Detach undoes both registrations.
 */
#include "core/debugging/IMGUIDebug.h"

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

#include <algorithm>

namespace Core::Debugging
{

namespace
{

// Start of the UTF-8 character that holds byte `index`.
size_t CharacterStart(const std::string& text, size_t index)
{
    while (index > 0 && index < text.size() && (static_cast<unsigned char>(text[index]) & 0xC0) == 0x80)
    {
        --index;
    }
    return index;
}

} // namespace

// The engine log tab must come first, since the listener appends to texts.front() without looking
// up a name.
IMGUIDebug::IMGUIDebug() : m_tabs(std::make_shared<Tabs>())
{
    m_tabs->names.push_back(ENGINE_LOG_TAB);
    m_tabs->texts.emplace_back();
}

IMGUIDebug::~IMGUIDebug()
{
    Detach();
}

void IMGUIDebug::Log(const std::string& name, const std::string& log)
{
    std::lock_guard<std::mutex> lock(m_tabs->mutex);
    auto found = std::find(m_tabs->names.begin(), m_tabs->names.end(), name);
    if (found == m_tabs->names.end())
    {
        m_tabs->names.push_back(name);
        m_tabs->texts.emplace_back();
        AppendBounded(m_tabs->texts.back(), log);
        return;
    }
    std::string& text = m_tabs->texts[static_cast<size_t>(found - m_tabs->names.begin())];
    AppendBounded(text, "\n" + log);
}

void IMGUIDebug::OnStart()
{
    m_started = true;
    // The listener shares ownership of the tabs instead of holding this component, so a message
    // that arrives during teardown still finds them alive.
    std::shared_ptr<Tabs> tabs = m_tabs;
    m_logListener = Platform::Log::AddListener([tabs](Platform::LogLevel level, const std::string& text) {
        std::string message = FormatEngineMessage(Platform::LogLevelName(level), text, "");
        std::lock_guard<std::mutex> lock(tabs->mutex);
        AppendBounded(tabs->texts.front(), message);
    });
    Platform::Ref<IMGUIDebug> self(this);
    m_drawer = Platform::ImmediateGui::AddDrawer([self](Platform::ImmediateGui& gui) {
        if (IMGUIDebug* console = self.Get(); console != nullptr && console->IsActiveAndEnabled())
        {
            console->OnGUI(gui);
        }
    });
    if (Object() != nullptr)
    {
        Object()->SetPersistent(true);
    }
}

void IMGUIDebug::OnDestroy()
{
    Detach();
}

// Zeroing the ids makes a second call do nothing, as when the destructor follows OnDestroy.
void IMGUIDebug::Detach()
{
    if (m_logListener != 0)
    {
        Platform::Log::RemoveListener(m_logListener);
        m_logListener = 0;
    }
    if (m_drawer != 0)
    {
        Platform::ImmediateGui::RemoveDrawer(m_drawer);
        m_drawer = 0;
    }
}

void IMGUIDebug::OnGUI(Platform::ImmediateGui& gui)
{
    if (!m_started)
    {
        return;
    }
    gui.BeginRow();
    gui.FlexibleSpace();
    gui.Space(std::max(0.0f, static_cast<float>(Platform::Input::ScreenWidth()) - TOGGLE_WIDTH));
    bool pressed = gui.Button("", TOGGLE_WIDTH);
    gui.EndRow();
    if (pressed)
    {
        Toggle();
    }
    if (!m_open)
    {
        return;
    }

    // The GUI is called outside the lock: whatever it logs comes back through the listener.
    std::vector<std::string> names = TabNames();
    m_selected = gui.SelectionGrid(m_selected, names, GRID_COLUMNS, Platform::ImmediateGui::TextAlign::MiddleLeft);
    if (m_selected < 0 || static_cast<size_t>(m_selected) >= names.size())
    {
        return;
    }
    std::string text = TabText(static_cast<size_t>(m_selected));
    m_scroll = gui.BeginScrollView(m_scroll);
    for (const std::string& block : SplitBlocks(text, m_max))
    {
        gui.TextArea(block);
    }
    gui.EndScrollView();
}

void IMGUIDebug::Toggle()
{
    float current = Platform::Time::TimeScale();
    // A scale of 0 is not remembered, because while the console is open it is the 0 set below.
    // From a scale of 1.5, the first press stores 1.5 and sets 0; the second reads 0, keeps 1.5
    // and restores it.
    if (current != 0.0f)
    {
        m_rememberedTimeScale = current;
    }
    m_open = !m_open;
    Platform::Time::SetTimeScale(m_open ? 0.0f : m_rememberedTimeScale);
}

std::vector<std::string> IMGUIDebug::TabNames() const
{
    std::lock_guard<std::mutex> lock(m_tabs->mutex);
    return m_tabs->names;
}

std::string IMGUIDebug::TabText(size_t index) const
{
    std::lock_guard<std::mutex> lock(m_tabs->mutex);
    return index < m_tabs->texts.size() ? m_tabs->texts[index] : std::string();
}

std::vector<std::string> IMGUIDebug::SplitBlocks(const std::string& text, size_t maxCharacters)
{
    std::vector<std::string> blocks;
    if (maxCharacters == 0)
    {
        return blocks;
    }
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = std::min(text.size(), start + maxCharacters);
        if (end < text.size())
        {
            // Lengths count bytes, so a block could end inside a UTF-8 character. With a limit of
            // 4 and a two-byte character at bytes 3 and 4, end moves from 4 back to 3 and the
            // character opens the next block.
            size_t boundary = CharacterStart(text, end);
            // A block always holds at least one character.
            end = boundary > start ? boundary : end;
        }
        blocks.push_back(text.substr(start, end - start));
        start = end;
    }
    return blocks;
}

std::string IMGUIDebug::FormatEngineMessage(const std::string& type, const std::string& text,
                                            const std::string& stackTrace)
{
    return type + " : " + text + "\nStack Trace : " + stackTrace + "\n\n";
}

// Drops the oldest text once the limit is passed, preferably up to a line start: 5 bytes over with
// the next line break at byte 8 cuts 9 bytes. A break that is the very last byte is not used, as
// that would empty the tab. Without a usable break the cut moves forward past UTF-8 continuation
// bytes, which keeps the rest within the limit.
void IMGUIDebug::AppendBounded(std::string& text, const std::string& piece)
{
    text += piece;
    if (text.size() <= MAX_TAB_CHARACTERS)
    {
        return;
    }
    size_t cut = text.size() - MAX_TAB_CHARACTERS;
    size_t lineStart = text.find('\n', cut);
    if (lineStart != std::string::npos && lineStart + 1 < text.size())
    {
        cut = lineStart + 1;
    }
    else
    {
        while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        {
            ++cut;
        }
    }
    text.erase(0, cut);
}

} // namespace Core::Debugging
