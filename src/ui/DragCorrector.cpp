/*
 * Computes a drag threshold from the screen's density and hands it to the event system on start,
 * so the base settings have to be in place by then.
 */
#include "ui/DragCorrector.h"

#include "core/utils/PrimitiveUtils.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/ScreenInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

int DragCorrector::ThresholdFor(float dpi, int baseThreshold, int basePPI)
{
    // A density below 1 would be truncated to 0 and give a threshold of 0.
    if (!std::isfinite(dpi) || dpi < 1.0f)
    {
        return baseThreshold;
    }
    const int ppi = basePPI > 0 ? basePPI : DEFAULT_BASE_PPI;
    // 64 bits: a huge density must not overflow the product.
    const int64_t wholeDpi = static_cast<int64_t>(std::min(dpi, static_cast<float>(std::numeric_limits<int32_t>::max())));
    // With the defaults 10 and 210, 420 dpi gives 20 and 300 dpi gives 3000 / 210 = 14.
    const int64_t threshold = static_cast<int64_t>(baseThreshold) * wholeDpi / ppi;
    return PrimitiveUtils::ClampToInt32(threshold);
}

void DragCorrector::OnStart()
{
    Core::BaseBehaviour::OnStart();
    m_dragTH = ThresholdFor(Platform::ScreenInfo::Dpi(), m_baseTH, m_basePPI);
    Platform::EventSystem::SetDragThreshold(m_dragTH);
}
