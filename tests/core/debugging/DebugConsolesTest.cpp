/*
 * Drives two debug consoles without a screen. A frame starts the IMGUIDebug console, after which
 * it collects the engine log and draws in GUI passes; HeadlessGui feeds queued presses and
 * selections into a pass and records the calls made, which the tests then compare. Opening that
 * console also stops the global time scale, and closing brings it back. MiniDebugConsole is
 * reached through static calls that go to the newest living instance.
 */
#include "support/KernelFixture.h"

#include "core/debugging/IMGUIDebug.h"
#include "core/debugging/MiniDebugConsole.h"

#include "platform/HeadlessGui.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

#include <string>
#include <thread>
#include <vector>

using Core::Debugging::IMGUIDebug;
using Core::Debugging::MiniDebugConsole;
using Platform::HeadlessGui;

namespace
{

class DebugConsolesTest : public KernelFixture
{
protected:
    // A console that has been started (its first frame ran).
    IMGUIDebug* StartedConsole()
    {
        auto* console = Platform::SceneObject::CreateWith<IMGUIDebug>("IMGUIDebug");
        Frames(1);
        return console;
    }

    // Earlier calls are dropped first, so what a test reads afterwards comes from this one pass
    // alone.
    void Pass(HeadlessGui& gui)
    {
        gui.ClearCalls();
        Platform::ImmediateGui::RunPass(gui);
    }

    // The toggle button has an empty label, so the press is queued under that text. Queuing has to
    // come before the pass, since the button learns of the press while it is being drawn.
    void PressToggle(HeadlessGui& gui)
    {
        gui.QueuePress("");
        Pass(gui);
    }
};

TEST_F(DebugConsolesTest, NamedLogsOpenTabsAndJoinLines)
{
    auto* console = Platform::SceneObject::CreateWith<IMGUIDebug>("IMGUIDebug");
    // No frame has run yet: named logs are accepted before the console starts, unlike engine
    // messages.
    console->Log("net", "first");
    console->Log("net", "second");
    console->Log("ads", "only");

    // The engine log tab holds index 0 from the beginning, and named tabs follow in the order of
    // their first use.
    EXPECT_EQ(console->TabNames(), (std::vector<std::string>{IMGUIDebug::ENGINE_LOG_TAB, "net", "ads"}));
    EXPECT_EQ(console->TabText(0), "");
    EXPECT_EQ(console->TabText(1), "first\nsecond");
    EXPECT_EQ(console->TabText(2), "only");
    EXPECT_EQ(console->SelectedTab(), -1);
    EXPECT_EQ(console->MaxCharactersPerBlock(), 16382u);
}

TEST_F(DebugConsolesTest, CollectsEngineLogOnceStartedAndStopsWhenDestroyed)
{
    auto* console = Platform::SceneObject::CreateWith<IMGUIDebug>("IMGUIDebug");
    // The console listens to the engine log only from its start, so this message must be absent
    // from tab 0 below.
    Platform::Log::Debug("before start");
    Frames(1);
    EXPECT_TRUE(console->Object()->IsPersistent());
    Platform::Log::Debug("low memory");
    // Log messages may come from other threads. The join guarantees that the message has been
    // logged before the tab is read.
    std::thread worker([] { Platform::Log::Debug("from a worker"); });
    worker.join();

    EXPECT_EQ(console->TabText(0), IMGUIDebug::FormatEngineMessage("debug", "low memory", "")
                                       + IMGUIDebug::FormatEngineMessage("debug", "from a worker", ""));
    EXPECT_EQ(IMGUIDebug::FormatEngineMessage("info", "t", "s"), "info : t\nStack Trace : s\n\n");

    // Counted after the start, so the figure includes this console's own drawer; destroying the
    // object has to take away exactly that one, at once and without a further frame.
    size_t drawers = Platform::ImmediateGui::DrawerCount();
    Platform::Engine::Get().Destroy(console->Object());
    EXPECT_EQ(Platform::ImmediateGui::DrawerCount(), drawers - 1);
    // A listener left behind by the destroyed console would be called here.
    EXPECT_NO_THROW(Platform::Log::Debug("after destruction"));
}

TEST_F(DebugConsolesTest, EngineLogTabKeepsABoundedTail)
{
    auto* console = StartedConsole();
    const std::string line(1000, 'x');
    // Each entry is longer than 1000 characters, so fifty entries beyond the limit divided by 1000
    // are sure to overflow the tab and push out the oldest lines.
    const int count = static_cast<int>(IMGUIDebug::MAX_TAB_CHARACTERS / 1000) + 50;
    for (int i = 0; i < count; ++i)
    {
        Platform::Log::Debug("line " + std::to_string(i) + " " + line);
    }

    std::string text = console->TabText(0);
    EXPECT_LE(text.size(), IMGUIDebug::MAX_TAB_CHARACTERS);
    // The lower bound allows for about two entries, as trimming to a line boundary removes
    // somewhat more than the bare excess. It would catch a trim that throws away most of the log.
    EXPECT_GT(text.size(), IMGUIDebug::MAX_TAB_CHARACTERS - 2 * 1100);
    // The oldest lines went, the newest stayed, and the tail starts at a line boundary.
    EXPECT_EQ(text.find("line 0 "), std::string::npos);
    // The space after the number makes it match as a whole.
    EXPECT_NE(text.find("line " + std::to_string(count - 1) + " "), std::string::npos);
    // One engine entry covers a message line, a stack trace line and a blank line, so the cut may
    // fall at the start of any of these. Calling rfind with position 0 tests for a prefix.
    EXPECT_TRUE(text.rfind("debug : ", 0) == 0 || text.rfind("Stack Trace", 0) == 0 || text.front() == '\n')
        << text.substr(0, 40);

    // Named tabs are bounded the same way.
    for (int i = 0; i < count; ++i)
    {
        console->Log("big", line);
    }
    EXPECT_LE(console->TabText(1).size(), IMGUIDebug::MAX_TAB_CHARACTERS);
}

TEST_F(DebugConsolesTest, GuiPassDrawsTheToggleAndOpensWithThePausedGame)
{
    Platform::Input::SetScreenSize(720, 1280);
    auto* console = StartedConsole();
    HeadlessGui gui;

    Pass(gui);
    // A closed console draws its toggle row and nothing else, which makes exactly five calls.
    ASSERT_EQ(gui.Calls().size(), 5u);
    EXPECT_EQ(gui.Calls()[0].kind, "BeginRow");
    EXPECT_EQ(gui.Calls()[1].kind, "FlexibleSpace");
    EXPECT_EQ(gui.Calls()[2].kind, "Space");
    EXPECT_FLOAT_EQ(gui.Calls()[2].number, 695.0f);
    EXPECT_EQ(gui.Calls()[3].kind, "Button");
    EXPECT_EQ(gui.Calls()[3].text, "");
    EXPECT_FLOAT_EQ(gui.Calls()[3].number, IMGUIDebug::TOGGLE_WIDTH);
    EXPECT_EQ(gui.Calls()[4].kind, "EndRow");

    Platform::Time::SetTimeScale(0.5f);
    // The press is handled in the same pass that draws the tabs: the scale 0.5 is remembered, time
    // stops, and the selection grid already appears among this pass's calls.
    PressToggle(gui);
    EXPECT_TRUE(console->IsOpen());
    EXPECT_FLOAT_EQ(Platform::Time::TimeScale(), 0.0f);
    auto grids = gui.CallsOf("SelectionGrid");
    ASSERT_EQ(grids.size(), 1u);
    // Only the engine log tab exists here, yet the grid still asks for three columns.
    EXPECT_EQ(grids[0].columns, 3);
    EXPECT_EQ(grids[0].align, Platform::ImmediateGui::TextAlign::MiddleLeft);
    EXPECT_EQ(grids[0].labels, console->TabNames());
    EXPECT_TRUE(gui.CallsOf("TextArea").empty()); // no tab chosen yet

    // The paused game does not advance its scaled clock.
    double scaledBefore = Platform::Time::TimeSinceStart();
    Frames(3);
    EXPECT_DOUBLE_EQ(Platform::Time::TimeSinceStart(), scaledBefore);

    // Closing also takes effect within its own pass, so the remembered 0.5 is back and no grid is
    // drawn.
    PressToggle(gui);
    EXPECT_FALSE(console->IsOpen());
    EXPECT_FLOAT_EQ(Platform::Time::TimeScale(), 0.5f);
    EXPECT_TRUE(gui.CallsOf("SelectionGrid").empty());
}

// A scale of 0 is never remembered on opening. If it were, closing the console would leave the
// game stopped, because 0 would be what it restores.
TEST_F(DebugConsolesTest, OpeningWhilePausedKeepsTheEarlierRememberedScale)
{
    StartedConsole();
    HeadlessGui gui;

    // Never remembered anything: closing goes back to normal speed.
    Platform::Time::SetTimeScale(0.0f);
    PressToggle(gui);
    PressToggle(gui);
    EXPECT_FLOAT_EQ(Platform::Time::TimeScale(), 1.0f);

    Platform::Time::SetTimeScale(0.25f);
    // Opening stores 0.25 and sets 0; closing puts 0.25 back and leaves it stored for the next
    // case.
    PressToggle(gui);
    PressToggle(gui);
    EXPECT_FLOAT_EQ(Platform::Time::TimeScale(), 0.25f);

    // The game paused itself meanwhile: opening and closing keeps 0.25 remembered.
    Platform::Time::SetTimeScale(0.0f);
    PressToggle(gui);
    EXPECT_FLOAT_EQ(Platform::Time::TimeScale(), 0.0f);
    PressToggle(gui);
    EXPECT_FLOAT_EQ(Platform::Time::TimeScale(), 0.25f);
}

TEST_F(DebugConsolesTest, ChosenTabIsShownInBlocksInAScrollView)
{
    auto* console = StartedConsole();
    // Two-byte characters straddle the block size; no block may cut one in half.
    std::string text = std::string(IMGUIDebug::BLOCK_CHARACTERS - 1, 'a');
    for (int i = 0; i < 10; ++i)
    {
        // Each of these is one character of two UTF-8 bytes. The first begins on the last byte of
        // the first block, so a cut at exactly the block size would split it.
        text += "\xC3\xA9";
    }
    console->Log("big", text);
    HeadlessGui gui;
    PressToggle(gui);

    gui.QueueSelection(1);
    Pass(gui);
    EXPECT_EQ(console->SelectedTab(), 1);
    auto areas = gui.CallsOf("TextArea");
    // The first block ends one byte early, and the ten characters, 20 bytes in all, move to the
    // second. Joined together the blocks must give the text back unchanged.
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_EQ(areas[0].text, std::string(IMGUIDebug::BLOCK_CHARACTERS - 1, 'a'));
    EXPECT_EQ(areas[0].text + areas[1].text, text);
    ASSERT_EQ(gui.CallsOf("BeginScrollView").size(), 1u);
    ASSERT_EQ(gui.CallsOf("EndScrollView").size(), 1u);

    // The selection is kept across passes.
    Pass(gui);
    // No selection was queued for this pass, so the 1 comes from what the console itself kept.
    EXPECT_EQ(gui.CallsOf("SelectionGrid")[0].selected, 1);
    EXPECT_EQ(IMGUIDebug::SplitBlocks("", 10).size(), 0u);
    // Ten characters in blocks of four give 4, 4 and 2; the last block is simply shorter, and
    // empty text gives no block at all.
    EXPECT_EQ(IMGUIDebug::SplitBlocks("abcdefghij", 4), (std::vector<std::string>{"abcd", "efgh", "ij"}));
}

TEST_F(DebugConsolesTest, NothingIsDrawnBeforeStartOrWhileDisabled)
{
    auto* console = Platform::SceneObject::CreateWith<IMGUIDebug>("IMGUIDebug");
    HeadlessGui gui;
    // Calling OnGUI directly bypasses the list of drawers, so the console itself has to refuse to
    // draw before its start.
    console->OnGUI(gui);
    EXPECT_TRUE(gui.Calls().empty());

    Frames(1);
    console->SetEnabled(false);
    Pass(gui);
    EXPECT_TRUE(gui.Calls().empty());
}

TEST_F(DebugConsolesTest, MiniConsoleKeepsTheNewestLinesOldestFirst)
{
    MiniDebugConsole::Log("nobody listens"); // no console yet: nothing happens
    auto* console = Platform::SceneObject::CreateWith<MiniDebugConsole>("MiniDebugConsole");
    ASSERT_EQ(MiniDebugConsole::Current(), console);

    MiniDebugConsole::Log("one");
    MiniDebugConsole::Log("two", MiniDebugConsole::DebugColor::LIME);
    // The line number stays outside the colour tag, and a line logged without a colour gets no
    // tag.
    EXPECT_EQ(console->Text(), "1>one\n2><color=lime>two</color>");

    for (int i = 3; i <= 30; ++i)
    {
        MiniDebugConsole::Log("line" + std::to_string(i), MiniDebugConsole::DebugColor::WHITE);
    }
    // Thirty lines were logged and 26 are kept, numbers 5 to 30. Numbering goes on counting when
    // old lines drop out, and WHITE adds no tag.
    std::string expected;
    for (int i = 5; i <= 30; ++i)
    {
        expected += (expected.empty() ? "" : "\n") + std::to_string(i) + ">line" + std::to_string(i);
    }
    EXPECT_EQ(console->Text(), expected);

    console->OnPressedDown();
    EXPECT_EQ(console->RequestedAnimatorState(), "Intro");
    console->OnPressedUp();
    EXPECT_EQ(console->RequestedAnimatorState(), "Outro");
}

TEST_F(DebugConsolesTest, NewestMiniConsoleIsCurrentUntilItIsDestroyed)
{
    auto* older = Platform::SceneObject::CreateWith<MiniDebugConsole>("older");
    auto* newer = Platform::SceneObject::CreateWith<MiniDebugConsole>("newer");
    EXPECT_EQ(MiniDebugConsole::Current(), newer);

    // Destroying the replaced console leaves the current one in place.
    Platform::Engine::Get().Destroy(older->Object());
    MiniDebugConsole::Log("red", MiniDebugConsole::DebugColor::RED);
    // Each console numbers its own lines, so the first one here is 1.
    EXPECT_EQ(newer->Text(), "1><color=red>red</color>");

    Platform::Engine::Get().Destroy(newer->Object());
    EXPECT_EQ(MiniDebugConsole::Current(), nullptr);
    EXPECT_NO_THROW(MiniDebugConsole::Log("nobody"));
}

} // namespace
