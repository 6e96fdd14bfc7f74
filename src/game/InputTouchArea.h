#pragma once

#include "core/BaseBehaviour.h"

#include <cstdint>

// The full-screen touch area: every finger that goes down raises InputEvents DOWN and raises
// UP when it is lifted. No position is passed and fingers are not told apart.
class InputTouchArea : public Core::BaseBehaviour
{
public:
    void OnPointerDown();
    void OnPointerUp();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void StopListening();

    uint64_t m_listener = 0;
};
