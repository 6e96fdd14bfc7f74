#pragma once

#include "core/BaseBehaviour.h"

#include <string>

namespace Platform
{
class SceneObject;
}

// The runner's answer to the consent question: while a consent popup is open it taps, through
// the real pointer input, what a player who accepts taps. The classic popup: the tick box, OK,
// then the close button of the thank-you view. The one-tap popup: both switches, then let's go.
// One tap (press, then lift on the next frame) every TAP_GAP seconds of real time, so each
// view has settled before the next tap.
class ConsentAutoAnswer : public Core::BaseBehaviour
{
public:
    static constexpr float TAP_GAP = 0.4f;

    static ConsentAutoAnswer* Create();

    int Taps() const { return m_taps; }
    void OnFrame() override;

private:
    // The element the next tap goes to, or null while no consent popup waits for one.
    static Platform::SceneObject* NextTarget();
    void Tap(const Platform::SceneObject& target);

    int m_taps = 0;
    float m_wait = TAP_GAP;
    bool m_liftPending = false;
    float m_liftX = 0.0f;
    float m_liftY = 0.0f;
};
