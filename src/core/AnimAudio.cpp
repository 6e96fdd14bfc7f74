#include "core/AnimAudio.h"

#include "core/HapticFeedbackManager.h"
#include "services/AudioManager.h"

namespace Core
{

void AnimAudio::AnimEventPlaySound(const std::string& sound)
{
    // Without an audio manager there is nothing to play through; none is made here.
    if (!Audio::AudioManager::IsInitialised())
    {
        return;
    }
    if (Audio::AudioManager* audio = Audio::AudioManager::Instance())
    {
        audio->PlayOneShot(sound, Audio::AudioManager::CHANNEL_SFX, 1.0f);
    }
}

void AnimAudio::AnimEventHaptic(int type)
{
    if (type < 0 || type > 3)
    {
        return;
    }
    HapticFeedbackManager::ForType(static_cast<HapticFeedbackManager::Type>(type)).Trigger(false);
}

} // namespace Core
