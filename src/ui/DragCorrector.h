#pragma once

#include "core/BaseBehaviour.h"

// Scales the UI's drag threshold to the screen's pixel density, so that the finger travel that
// turns a touch into a drag is the same distance on every device: once, when it starts, the
// threshold becomes base threshold x dpi / base dpi (dpi truncated to a whole number, integer
// division). A screen of unknown density (0 or less) keeps the base threshold.
class DragCorrector : public Core::BaseBehaviour
{
public:
    static constexpr int DEFAULT_BASE_THRESHOLD = 10;
    static constexpr int DEFAULT_BASE_PPI = 210;

    // The threshold for a screen of that density.
    static int ThresholdFor(float dpi, int baseThreshold = DEFAULT_BASE_THRESHOLD, int basePPI = DEFAULT_BASE_PPI);

    // Designer settings; a base dpi of 0 or less counts as the default.
    void SetBaseThreshold(int pixels) { m_baseTH = pixels; }
    void SetBasePPI(int ppi) { m_basePPI = ppi; }
    int GetDragThreshold() const { return m_dragTH; }

    void OnStart() override;

private:
    int m_baseTH = DEFAULT_BASE_THRESHOLD;
    int m_basePPI = DEFAULT_BASE_PPI;
    int m_dragTH = DEFAULT_BASE_THRESHOLD;
};
