#pragma once

#include "platform/GuiOverlay.h"
#include "platform/ImmediateGui.h"
#include "platform/ui/Font.h"

#include <memory>
#include <string>
#include <vector>

struct ImGuiContext;

namespace Platform
{

struct WindowGuiDef
{
    // The packaged font the controls are written in.
    std::string fontPath = Font::DEFAULT_FONT_PATH;
    float fontPixels = 16.0f;
};

inline WindowGuiDef DefaultWindowGuiDef()
{
    return WindowGuiDef{};
}

// The immediate-mode GUI of the window, drawn with OpenGL over the frame (see GuiOverlay); the
// controls are Dear ImGui's, laid out as ImmediateGui describes them:
//   - a pass fills the screen, from its top-left corner down, with no margin at the edges;
//   - BeginRow..EndRow put the controls side by side, Space and FlexibleSpace with no gap
//     beside them; a FlexibleSpace takes what the row left over in the last pass (nothing in
//     its first pass, and nothing outside a row);
//   - a Button of width 0 or less fits its label; a SelectionGrid divides the width left into
//     its columns (at least one) and marks the selected cell; a scroll view takes the rest of
//     its container and scrolls by the wheel, and an offset the caller changes moves it;
//   - TextArea shows its text as it stands (no format), wrapped, on a box.
// The controls of a pass are where its pointer input lands in the next (Covers). Calls made
// outside a pass draw nothing and answer as if nothing was pressed.
//
// Main thread; the OpenGL context it was created in must be current whenever it is used and
// when it is destroyed. One at a time per process.
class WindowGui : public ImmediateGui, public GuiOverlay::Backend
{
public:
    // Null, with the reason, when the font cannot be read or OpenGL cannot be set up.
    static std::unique_ptr<WindowGui> Create(const WindowGuiDef& def, std::string& error);
    ~WindowGui() override;
    WindowGui(const WindowGui&) = delete;
    WindowGui& operator=(const WindowGui&) = delete;

    // ImmediateGui
    void BeginRow() override;
    void EndRow() override;
    void FlexibleSpace() override;
    void Space(float pixels) override;
    bool Button(const std::string& label, float width) override;
    int SelectionGrid(int selected, const std::vector<std::string>& labels, int columns, TextAlign align) override;
    float BeginScrollView(float scrollOffset) override;
    void EndScrollView() override;
    void TextArea(const std::string& text) override;
    void DrawerDone() override;

    // GuiOverlay::Backend
    ImmediateGui& Gui() override { return *this; }
    void Pointer(const PointerEvent& event) override;
    void KeyEvent(Key key, bool down) override;
    bool Covers(float x, float y) const override;
    void BeginPass(float seconds, int width, int height) override;
    void EndPass() override;

private:
    struct Rect
    {
        float minX, minY, maxX, maxY; // screen pixels, origin top-left
    };
    // The row state of the pass's area or of one open scroll view.
    struct Container
    {
        int rowDepth = 0;
        bool rowHasItem = false;
        bool lastWasSpace = false;
        float rowEndX = 0.0f;
        std::vector<size_t> rowFlexes;
    };

    WindowGui() = default;
    void Place(bool space);
    void Placed(bool control);
    void CloseRow();
    unsigned NextId() { return m_nextId++; }

    ImGuiContext* m_context = nullptr;
    bool m_rendererReady = false;
    std::string m_fontBytes; // ImGui reads the font from here; kept for the context's life
    bool m_inPass = false;
    int m_height = 0;
    int m_lastHeight = 0;
    unsigned m_nextId = 0;
    std::vector<Container> m_containers;
    std::vector<Rect> m_rects;
    std::vector<Rect> m_lastRects;
    std::vector<float> m_flexWidths;
    size_t m_flexCount = 0;
    std::vector<float> m_scrollAnswers;
    size_t m_scrollCount = 0;

    // Pointer input since the last pass, bottom-left origin.
    bool m_mouseSeen = false;
    float m_mouseX = 0.0f;
    float m_mouseY = 0.0f;
    bool m_held = false;
    bool m_pressedSincePass = false;
    float m_wheelX = 0.0f;
    float m_wheelY = 0.0f;
    bool m_keys[static_cast<int>(Key::Count)] = {};
};

} // namespace Platform
