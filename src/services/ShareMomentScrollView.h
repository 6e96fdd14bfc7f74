#pragma once

#include "core/BaseBehaviour.h"

#include "platform/ui/PointerEventData.h"

#include <functional>

// Sits on the share carousel's scroll view and hears its drags: the end of a drag runs the
// action given to Init; the begin of a drag does nothing.
class ShareMomentScrollView : public Core::BaseBehaviour, public Platform::BeginDragHandler, public Platform::EndDragHandler
{
public:
    void Init(std::function<void()> endDragCallback) { m_endDragCallback = std::move(endDragCallback); }

    void OnBeginDrag(Platform::PointerEventData& data) override { (void)data; }
    void OnEndDrag(Platform::PointerEventData& data) override;

private:
    std::function<void()> m_endDragCallback;
};
