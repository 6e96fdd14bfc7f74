/*
 * Holds the screen's density, safe area and empty flag in one shared state, while the pixel size
 * itself stays in Input.
 */
#include "platform/ui/ScreenInfo.h"

#include "platform/Input.h"

#include <cmath>
#include <optional>

namespace Platform
{

namespace
{

struct ScreenState
{
    float dpi = 0.0f;
    std::optional<UIRect> safeArea;
    bool empty = false;
};

ScreenState& State()
{
    static ScreenState state;
    return state;
}

} // namespace

int ScreenInfo::PixelWidth()
{
    return State().empty ? 0 : Input::ScreenWidth();
}

int ScreenInfo::PixelHeight()
{
    return State().empty ? 0 : Input::ScreenHeight();
}

void ScreenInfo::SetPixelSize(int width, int height)
{
    // Input keeps the last real size while the screen is empty; the pixel getters report 0
    // meanwhile.
    State().empty = width <= 0 || height <= 0;
    if (!State().empty)
    {
        Input::SetScreenSize(width, height);
    }
}

bool ScreenInfo::IsEmpty()
{
    return State().empty;
}

float ScreenInfo::Dpi()
{
    return State().dpi;
}

void ScreenInfo::SetDpi(float dpi)
{
    State().dpi = std::isfinite(dpi) && dpi > 0.0f ? dpi : 0.0f;
}

UIRect ScreenInfo::SafeArea()
{
    if (State().safeArea)
    {
        return *State().safeArea;
    }
    // Worked out on each call, so the default follows size changes and is 0 by 0 while the screen
    // is empty. An area that was set is returned as it is.
    return UIRect{0.0f, 0.0f, static_cast<float>(PixelWidth()), static_cast<float>(PixelHeight())};
}

void ScreenInfo::SetSafeArea(const UIRect& area)
{
    State().safeArea = area.Sanitized();
}

void ScreenInfo::ClearSafeArea()
{
    State().safeArea.reset();
}

void ScreenInfo::ResetForTesting()
{
    State() = ScreenState{};
}

} // namespace Platform
