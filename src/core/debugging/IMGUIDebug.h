#pragma once

#include "core/BaseBehaviour.h"

#include "platform/ImmediateGui.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Core::Debugging
{

// The on-screen development console: the engine's log and named texts in tabs, opened and
// closed by a small button in the top right corner. The game is paused (time scale 0) while
// it is open. Each tab keeps only its newest MAX_TAB_CHARACTERS; older text is dropped from
// the front, at a line boundary where there is one.
class IMGUIDebug : public BaseBehaviour
{
public:
    static constexpr const char* ENGINE_LOG_TAB = "Engine Log";
    static constexpr float TOGGLE_WIDTH = 25.0f;
    static constexpr int GRID_COLUMNS = 3;
    static constexpr size_t BLOCK_CHARACTERS = 16382;
    static constexpr size_t MAX_TAB_CHARACTERS = 8 * BLOCK_CHARACTERS;

    IMGUIDebug();
    ~IMGUIDebug() override;

    // Appends `log` to the tab `name` after a "\n"; a new name opens a tab whose text is `log`.
    void Log(const std::string& name, const std::string& log);

    void OnStart() override;
    void OnDestroy() override;
    // One GUI pass: the toggle button, and while open the tab grid and the chosen tab's text.
    void OnGUI(Platform::ImmediateGui& gui);

    bool IsOpen() const { return m_open; }
    int SelectedTab() const { return m_selected; }
    std::vector<std::string> TabNames() const;
    std::string TabText(size_t index) const;
    size_t MaxCharactersPerBlock() const { return m_max; }

    // The text in consecutive blocks of at most `maxCharacters` bytes, cut on character boundaries.
    static std::vector<std::string> SplitBlocks(const std::string& text, size_t maxCharacters);
    // The engine log line as the first tab shows it.
    static std::string FormatEngineMessage(const std::string& type, const std::string& text,
                                           const std::string& stackTrace);

private:
    // Shared with the log listener, which may be called from worker threads.
    struct Tabs
    {
        mutable std::mutex mutex;
        std::vector<std::string> names;
        std::vector<std::string> texts;
    };

    static void AppendBounded(std::string& text, const std::string& piece);
    void Toggle();
    void Detach();

    std::shared_ptr<Tabs> m_tabs;
    int m_selected = -1;
    size_t m_max = BLOCK_CHARACTERS;
    bool m_started = false;
    bool m_open = false;
    float m_rememberedTimeScale = 1.0f;
    float m_scroll = 0.0f;
    uint64_t m_logListener = 0;
    uint64_t m_drawer = 0;
};

} // namespace Core::Debugging
