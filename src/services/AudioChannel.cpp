/*
 * Plays one main clip at a time on a single audio source, with an optional end callback and fades
 * for pausing. Play loads the source and sets a named timer that leads to ClipEnded, so the
 * callback follows the game's clock and not a signal from the source. Pause and Unpause act on the
 * source at once or hand over to Fade, whose routine id is kept so that a new fade replaces the
 * old one. OnFrame stops a loop once its instigator can no longer be found. Init must run first:
 * without a source the playback calls have nothing to act on.
 */
#include "services/AudioChannel.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace Core::Audio
{

void AudioChannel::Init(const Platform::AudioMixerGroup& mixerGroup)
{
    m_audioMixerGroup = mixerGroup;
    Platform::AudioSource* source = Object()->AddComponent<Platform::AudioSource>();
    source->SetOutputGroup(mixerGroup);
    m_audioSource = source;
}

void AudioChannel::Play(const AudioClipReference& clip, uint64_t delay, bool force, bool looping,
                        std::function<void()> callback, Platform::SceneObject* instigator)
{
    Platform::AudioSource* source = m_audioSource.Get();
    if (source == nullptr || !clip.audioClip || (source->IsPlaying() && !force))
    {
        // A refused call leaves the clip now playing untouched, with its callback, timer and loop
        // flag.
        return;
    }
    // A delay of -1 arrives as 18446744073709551615; kept, it would put the end timer some 400
    // trillion seconds away.
    if (delay > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
    {
        Platform::Log::Warning("AudioChannel " + Object()->Name() + ": negative delay "
                               + std::to_string(static_cast<int64_t>(delay)) + " for " + clip.audioClip->Name()
                               + ", played at once");
        delay = 0;
    }
    m_currentClip = clip.audioClip->Name();
    source->SetClip(clip.audioClip);
    m_callback = std::move(callback);
    // SetVolume only stores the base volume, so a change is heard from the next Play or fade up.
    // Base 0.5 and clip 0.8 give 0.4.
    source->SetVolume(m_baseVolume * clip.volume);
    SetLooping(looping, instigator);

    // The end call of the clip played before must not run for this one (it would come early,
    // and with this clip's callback).
    CancelInvoke(CLIP_ENDED);
    if (m_callback)
    {
        // A delay of 22050 samples and a clip of 2 seconds give 0.5 + 2 = 2.5 seconds.
        const double seconds = static_cast<double>(delay) / Platform::AudioClip::SAMPLE_RATE + clip.audioClip->Length();
        Invoke(CLIP_ENDED, [this] { ClipEnded(); }, static_cast<float>(seconds));
    }
    source->Play(delay);
}

void AudioChannel::ClipEnded()
{
    // The field is emptied before the call because the callback may itself call Play here;
    // clearing it afterwards would erase the callback that Play has just stored.
    std::function<void()> callback = std::move(m_callback);
    m_callback = nullptr;
    if (callback)
    {
        callback();
    }
}

void AudioChannel::PlayOneShot(const AudioClipReference& clip, float volume)
{
    if (Platform::AudioSource* source = m_audioSource.Get(); source != nullptr && clip.audioClip)
    {
        source->PlayOneShot(clip.audioClip, clip.volume * volume);
    }
}

void AudioChannel::SetLooping(bool looping, Platform::SceneObject* instigator)
{
    if (Platform::AudioSource* source = m_audioSource.Get())
    {
        source->SetLoop(looping);
    }
    // Only a loop is tied. The id is kept instead of the pointer, so OnFrame can look for the
    // object after it is gone.
    m_hasInstigator = looping && instigator != nullptr;
    m_instigator = m_hasInstigator ? instigator->Id() : 0;
}

void AudioChannel::Pause(float time)
{
    // The flag changes with the request, before a fade has reached silence.
    m_channelPaused = true;
    if (time <= 0.0f)
    {
        if (Platform::AudioSource* source = m_audioSource.Get())
        {
            source->Pause();
        }
        return;
    }
    StartFade(0.0f, time);
}

void AudioChannel::Unpause(float time)
{
    m_channelPaused = false;
    if (time <= 0.0f)
    {
        if (Platform::AudioSource* source = m_audioSource.Get())
        {
            source->UnPause();
        }
        return;
    }
    StartFade(m_baseVolume, time);
}

void AudioChannel::StartFade(float target, float time)
{
    if (m_pauseFn != 0)
    {
        StopRoutine(m_pauseFn);
    }
    m_pauseFn = StartRoutine(Fade(target, time), "AudioChannel.Fade");
}

Platform::Routine AudioChannel::Fade(float target, float time)
{
    Platform::AudioSource* source = m_audioSource.Get();
    if (source == nullptr)
    {
        co_return;
    }
    // The source's volume lives in 0..1: a target outside would never be reached.
    target = std::clamp(target, 0.0f, 1.0f);
    const float start = source->Volume();
    // A finished fade-out leaves the source paused at volume 0, so a fade up from there has to
    // resume it.
    if (start <= 0.0f && target > 0.0f)
    {
        source->UnPause();
    }
    // From 0.8 to 0.2 in 2 seconds the rate is 0.3 a second, or 0.03 for a frame of 0.1 seconds.
    // The time is above 0 here, as both callers handle the rest themselves.
    const float rate = std::fabs(target - start) / time;
    for (;;)
    {
        const float volume = source->Volume();
        if (volume == target)
        {
            if (target <= 0.0f)
            {
                source->Pause();
            }
            co_return;
        }
        const float step = rate * Platform::Time::DeltaTime();
        // The min and max make the last step land exactly on the target, which the equality test
        // above relies on to end the routine.
        source->SetVolume(volume < target ? std::min(volume + step, target) : std::max(volume - step, target));
        co_await Platform::NextFrame{};
    }
}

void AudioChannel::Stop()
{
    if (Platform::AudioSource* source = m_audioSource.Get())
    {
        source->Stop();
    }
}

bool AudioChannel::IsPlaying() const
{
    const Platform::AudioSource* source = m_audioSource.Get();
    return source != nullptr && source->IsPlaying();
}

bool AudioChannel::IsLooping() const
{
    const Platform::AudioSource* source = m_audioSource.Get();
    return source != nullptr && source->Loop();
}

void AudioChannel::OnFrame()
{
    BaseBehaviour::OnFrame();
    if (m_hasInstigator && Platform::Engine::Get().FindObjectById(m_instigator) == nullptr)
    {
        Stop();
        m_hasInstigator = false;
        m_instigator = 0;
    }
}

} // namespace Core::Audio
