#pragma once

#include "services/AudioClipGroup.h"

namespace Core::Audio
{

// Clip references of the audio manager's clip group by fixed index, taken on first use.
class AudioClips
{
public:
    static constexpr int SMASH_INDEX = 0;
    static constexpr int BGM_INDEX = 12;

    // The ball's smash sound.
    static const AudioClipReference& SMASH();
    // The background music.
    static const AudioClipReference& BGM();

    // Takes the references again at the next use (tests).
    static void ResetForTesting();
};

} // namespace Core::Audio
