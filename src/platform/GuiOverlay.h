#pragma once

#include "platform/ImmediateGui.h"
#include "platform/Input.h"
#include "platform/Window.h"

#include <memory>

namespace Platform
{

// An immediate-mode GUI drawn over the game in the window (the developer consoles), and the
// routing of the window's input between it and the game.
//
// Every pointer event and key goes to the GUI first. A press that begins on a control the GUI
// drew in its last pass belongs to the GUI: its Down, Moves and Up are kept from the game. A
// press that begins anywhere else belongs to the game, also where it later crosses a control,
// so the game never sees half a press. A wheel turn over a control is the GUI's; hovering and
// keys reach both.
//
// The window's renderer calls RunPass once per frame, after the UI has been drawn: the GUI takes
// in the input that came since the last pass, every registered drawer runs (ImmediateGui::RunPass)
// and what they laid out is drawn over the frame.
class GuiOverlay : public WindowInputFilter
{
public:
    // What a GUI variant does for the window besides the controls themselves.
    class Backend
    {
    public:
        virtual ~Backend() = default;
        // The GUI the drawers lay their controls out in.
        virtual ImmediateGui& Gui() = 0;
        // Each pointer event and key of the window, in arrival order, in screen pixels with the
        // origin at the bottom-left.
        virtual void Pointer(const PointerEvent& event) = 0;
        virtual void KeyEvent(Key key, bool down) = 0;
        // Whether the point lies on a control drawn in the last pass.
        virtual bool Covers(float x, float y) const = 0;
        // A pass over a screen of width x height pixels, seconds after the last one.
        virtual void BeginPass(float seconds, int width, int height) = 0;
        // Draws what the pass laid out.
        virtual void EndPass() = 0;
    };

    explicit GuiOverlay(std::unique_ptr<Backend> backend);

    bool FilterPointer(const PointerEvent& event) override;
    void SeeKey(Key key, bool down) override;
    // One pass; nothing while the screen has no pixels (a minimised window).
    void RunPass(float seconds, int width, int height);

    Backend& GetBackend() { return *m_backend; }

private:
    std::unique_ptr<Backend> m_backend;
    bool m_pressHeld = false;
    bool m_pressTaken = false;
};

} // namespace Platform
