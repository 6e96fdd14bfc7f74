#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Platform
{

// An immediate-mode GUI: the controls are laid out and answered in one call each, every pass.
// Drawers (the development consoles) register a function that the window calls once per GUI
// pass with its GUI; a headless run (HeadlessGui) records the calls instead of drawing.
class ImmediateGui
{
public:
    enum class TextAlign
    {
        MiddleLeft,
        MiddleCenter,
    };

    using Drawer = std::function<void(ImmediateGui&)>;

    virtual ~ImmediateGui() = default;

    // Controls laid out side by side until EndRow.
    virtual void BeginRow() = 0;
    virtual void EndRow() = 0;
    // Space that takes what the row leaves over.
    virtual void FlexibleSpace() = 0;
    virtual void Space(float pixels) = 0;
    // Answers true in the pass in which the button was pressed.
    virtual bool Button(const std::string& label, float width) = 0;
    // A grid of buttons of which one is selected (-1: none); answers the selection after this pass.
    virtual int SelectionGrid(int selected, const std::vector<std::string>& labels, int columns, TextAlign align) = 0;
    // A scrolled region; answers the scroll offset after this pass.
    virtual float BeginScrollView(float scrollOffset) = 0;
    virtual void EndScrollView() = 0;
    // A block of text.
    virtual void TextArea(const std::string& text) = 0;
    // Called by RunPass after each drawer, also after one that threw: a variant that draws
    // closes what the drawer left open (a row, a scroll view), so the next drawer starts clean.
    virtual void DrawerDone() {}

    // Registered drawers, called in registration order by RunPass.
    static uint64_t AddDrawer(Drawer drawer);
    static void RemoveDrawer(uint64_t handle);
    static size_t DrawerCount();
    // One GUI pass over every drawer (the window calls it each frame).
    static void RunPass(ImmediateGui& gui);
};

} // namespace Platform
