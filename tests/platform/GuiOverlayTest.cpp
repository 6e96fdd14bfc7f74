/*
 * Checks which pointer events GuiOverlay keeps from the game and in what order one GUI pass runs
 * its parts. The overlay owns a recording backend and the fixture keeps a plain pointer to it, so
 * a test feeds in events or a pass and then compares the strings the backend wrote. Drawers are
 * registered through static calls on ImmediateGui, not on the overlay, so the fixture collects
 * their handles and takes them out after each test.
 */
#include "platform/GuiOverlay.h"

#include "platform/HeadlessGui.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// A GUI variant that draws nothing: it records what the overlay hands it, in order, and says a
// point is covered when it lies in one of its rectangles (bottom-left origin, like the events).
class RecordingBackend : public GuiOverlay::Backend
{
public:
    struct Area
    {
        float minX, minY, maxX, maxY;
    };

    // HeadlessGui, plus a mark in the shared record after each drawer.
    class MarkingGui : public HeadlessGui
    {
    public:
        explicit MarkingGui(std::vector<std::string>& record) : m_record(record) {}
        void DrawerDone() override { m_record.push_back("drawer done"); }

    private:
        std::vector<std::string>& m_record;
    };

    // The GUI holds a reference to record, so its marks and the backend's own entries land in one
    // list and their order can be compared. record is declared before gui and so outlives it.
    RecordingBackend() : gui(record) {}

    ImmediateGui& Gui() override { return gui; }
    void Pointer(const PointerEvent& event) override
    {
        // Indexed by the numeric value of the phase, so the order here has to follow that of
        // PointerPhase.
        static const char* names[] = {"down", "up", "move", "hover", "scroll"};
        record.push_back(std::string("pointer ") + names[static_cast<int>(event.phase)]);
    }
    void KeyEvent(Key key, bool down) override
    {
        record.push_back("key " + std::to_string(static_cast<int>(key)) + (down ? " down" : " up"));
    }
    bool Covers(float x, float y) const override
    {
        for (const Area& area : covered)
        {
            // The lower edges belong to the area and the upper ones do not: with 615 to 640, x =
            // 615 is covered and x = 640 is not.
            if (x >= area.minX && x < area.maxX && y >= area.minY && y < area.maxY)
            {
                return true;
            }
        }
        return false;
    }
    void BeginPass(float seconds, int width, int height) override
    {
        // The cast cuts off the fraction, so half a millisecond is added first to round to the
        // nearest: 0.016 s gives 16 even if the product comes out just below it.
        record.push_back("begin " + std::to_string(width) + "x" + std::to_string(height) + " "
                         + std::to_string(static_cast<int>(seconds * 1000.0f + 0.5f)) + "ms");
    }
    void EndPass() override { record.push_back("end"); }

    std::vector<std::string> record;
    MarkingGui gui;
    std::vector<Area> covered;
};

PointerEvent At(PointerPhase phase, float x, float y)
{
    PointerEvent event;
    event.phase = phase;
    event.x = x;
    event.y = y;
    return event;
}

class GuiOverlayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto backend = std::make_unique<RecordingBackend>();
        // Taken before the move below, which leaves the unique_ptr empty. It stays valid as long
        // as the overlay lives.
        m_backend = backend.get();
        // A console button in the top right corner of a 640 x 480 screen.
        m_backend->covered.push_back({615.0f, 455.0f, 640.0f, 480.0f});
        m_overlay = std::make_unique<GuiOverlay>(std::move(backend));
    }
    void TearDown() override
    {
        // The drawers capture locals of the test by reference, so none may stay registered for a
        // pass of a later test.
        for (uint64_t handle : m_drawers)
        {
            ImmediateGui::RemoveDrawer(handle);
        }
    }

    void AddDrawer(ImmediateGui::Drawer drawer) { m_drawers.push_back(ImmediateGui::AddDrawer(std::move(drawer))); }

    RecordingBackend* m_backend = nullptr;
    std::unique_ptr<GuiOverlay> m_overlay;
    std::vector<uint64_t> m_drawers;
};

} // namespace

TEST_F(GuiOverlayTest, APressBelongsWhollyToWhereItBegan)
{
    const float onButton = 630.0f;
    const float offButton = 300.0f;
    struct Step
    {
        PointerPhase phase;
        float x;
        bool keptFromGame;
    };
    // Each sequence is one press or one lone event, in order.
    const std::vector<std::pair<std::string, std::vector<Step>>> cases = {
        {"a press on the button, dragged off it, is the GUI's to the end",
         {{PointerPhase::Down, onButton, true}, {PointerPhase::Move, offButton, true}, {PointerPhase::Up, offButton, true}}},
        {"a press beside the button, dragged onto it, stays the game's",
         {{PointerPhase::Down, offButton, false}, {PointerPhase::Move, onButton, false}, {PointerPhase::Up, onButton, false}}},
        {"hovering reaches the game over the button too", {{PointerPhase::Hover, onButton, false}}},
        {"a wheel turn over the button is the GUI's", {{PointerPhase::Scroll, onButton, true}}},
        {"a wheel turn elsewhere is the game's", {{PointerPhase::Scroll, offButton, false}}},
        {"a release without a press seen (the GUI came mid-press) is the game's", {{PointerPhase::Up, onButton, false}}},
    };
    for (const auto& [name, steps] : cases)
    {
        // Emptied so that the size below counts this case alone. The overlay itself is not reset,
        // so a sequence has to end its own press before the next one starts.
        m_backend->record.clear();
        for (const Step& step : steps)
        {
            // y = 470 lies within 455 to 480 in every step, so x alone decides: 630 is on the
            // button, 300 is not.
            EXPECT_EQ(m_overlay->FilterPointer(At(step.phase, step.x, 470.0f)), step.keptFromGame) << name;
        }
        // The GUI sees every event, whoever it belongs to.
        EXPECT_EQ(m_backend->record.size(), steps.size()) << name;
    }
    m_overlay->SeeKey(Key::Escape, true);
    EXPECT_EQ(m_backend->record.back(), "key 0 down");
}

TEST_F(GuiOverlayTest, APassTakesTheInputThenRunsEachDrawerInOrderThenDraws)
{
    std::vector<std::string>& record = m_backend->record;
    AddDrawer([&](ImmediateGui& gui) {
        record.push_back("first");
        // Nothing in this drawer closes the scroll view, so the pass has to get on to the next
        // drawer from that state too.
        gui.BeginScrollView(0.0f);
    });
    AddDrawer([&](ImmediateGui&) {
        record.push_back("throws");
        // The exception must stay inside the pass: the expected record has this drawer's mark and
        // the last drawer after it.
        throw std::runtime_error("a drawer's fault");
    });
    AddDrawer([&](ImmediateGui& gui) {
        record.push_back("last");
        EXPECT_TRUE(gui.Button("", 25.0f)) << "the press queued for this pass";
    });
    // Queued before the pass for the button of the last drawer, so it has to outlast two other
    // drawers, one of which throws.
    m_backend->gui.QueuePress("");

    m_overlay->FilterPointer(At(PointerPhase::Down, 630.0f, 470.0f));
    m_overlay->RunPass(0.016f, 640, 480);
    // The pointer entry comes before "begin" because the overlay hands an event to the backend at
    // once, not when the next pass starts.
    EXPECT_EQ(record, (std::vector<std::string>{"pointer down", "begin 640x480 16ms", "first", "drawer done", "throws",
                                                "drawer done", "last", "drawer done", "end"}));

    // A minimised window has no pixels: no pass at all.
    record.clear();
    m_overlay->RunPass(0.016f, 0, 0);
    // The three drawers are still registered, so an empty record shows that they were not run
    // either.
    EXPECT_TRUE(record.empty());
}
