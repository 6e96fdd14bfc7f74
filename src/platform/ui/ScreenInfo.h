#pragma once

#include "platform/ui/UIGeometry.h"

namespace Platform
{

// Facts about the screen the UI is laid out on: its size in pixels (the input's screen size),
// its density in dots per inch (0 when unknown) and the safe area, the part of the screen no
// notch or rounded corner covers, in pixels from the bottom-left (the whole screen unless set).
// The window sets what it knows; tests set any of them.
class ScreenInfo
{
public:
    static int PixelWidth();
    static int PixelHeight();
    // A size of 0 on either side (a minimised window) marks the screen empty: the UI lays out
    // nothing and changes nothing until a real size comes back. Positive sizes go to Input.
    static void SetPixelSize(int width, int height);
    static bool IsEmpty();

    static float Dpi();
    static void SetDpi(float dpi);

    static UIRect SafeArea();
    static void SetSafeArea(const UIRect& area);
    static void ClearSafeArea();

    // Back to the defaults (no dpi, no safe area, not empty); the pixel size stays.
    static void ResetForTesting();
};

} // namespace Platform
