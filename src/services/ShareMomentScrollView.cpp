/*
 * Runs the stored action when a drag ends, if one is set.
 */
#include "services/ShareMomentScrollView.h"

void ShareMomentScrollView::OnEndDrag(Platform::PointerEventData& data)
{
    (void)data;
    if (m_endDragCallback)
    {
        m_endDragCallback();
    }
}
