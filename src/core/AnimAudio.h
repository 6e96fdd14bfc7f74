#pragma once

#include "core/BaseBehaviour.h"

#include <string>

namespace Core
{

// Receives animation events: a sound to play or a haptic cue to fire.
class AnimAudio : public BaseBehaviour
{
public:
    // Plays the named sound once on the sound-effects channel at full volume.
    void AnimEventPlaySound(const std::string& sound);
    // 0 selection, 1 light, 2 medium, 3 heavy impact; any other value does nothing.
    void AnimEventHaptic(int type);
};

} // namespace Core
