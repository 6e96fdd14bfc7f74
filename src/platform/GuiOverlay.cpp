/*
 * Hands every pointer event and key to the backend, then answers from two flags whether the game
 * is to be denied the event. Down sets both flags, and the Moves and Up that follow only read
 * them, so who owns a press is settled once; Scroll asks the backend afresh.
 */
#include "platform/GuiOverlay.h"

#include <utility>

namespace Platform
{

GuiOverlay::GuiOverlay(std::unique_ptr<Backend> backend) : m_backend(std::move(backend))
{
}

bool GuiOverlay::FilterPointer(const PointerEvent& event)
{
    m_backend->Pointer(event);
    switch (event.phase)
    {
    case PointerPhase::Down:
        m_pressHeld = true;
        m_pressTaken = m_backend->Covers(event.x, event.y);
        return m_pressTaken;
    case PointerPhase::Move:
        return m_pressHeld && m_pressTaken;
    case PointerPhase::Up:
    {
        // An Up without a Down seen here (the filter came mid-press) is the game's.
        const bool taken = m_pressHeld && m_pressTaken;
        // Reset only after taken was worked out; a second Up with no Down between then answers
        // false.
        m_pressHeld = false;
        m_pressTaken = false;
        return taken;
    }
    case PointerPhase::Scroll:
        return m_backend->Covers(event.x, event.y);
    case PointerPhase::Hover:
        return false;
    }
    return false;
}

void GuiOverlay::SeeKey(Key key, bool down)
{
    m_backend->KeyEvent(key, down);
}

void GuiOverlay::RunPass(float seconds, int width, int height)
{
    if (width < 1 || height < 1)
    {
        return;
    }
    m_backend->BeginPass(seconds, width, height);
    ImmediateGui::RunPass(m_backend->Gui());
    m_backend->EndPass();
}

} // namespace Platform
