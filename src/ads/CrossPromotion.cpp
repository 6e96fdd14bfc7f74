/*
 * Runs a promotion slot as a chain of routines. PlayAd stores the callbacks and hands over to
 * PlayAdInternal, which picks the ad and starts one routine: WaitTime for a gap, PlayVideo when
 * there is a video path, or StartStaticAd otherwise. A routine that reaches its normal end runs
 * the played callback and calls CheckWhatPlayNext, which in continued play enters PlayAdInternal
 * again. m_currentLoopCounter decides between repeating an ad and loading the next, while
 * m_imageLoading and m_texture carry the image reply to the waiting routine. Initialize must come
 * before PlayAd, since without a location a play is refused.
 */
#include "ads/CrossPromotion.h"

#include "ads/AdsManager.h"
#include "ads/CrossPromotionLocation.h"
#include "ads/CrossPromotionManager.h"
#include "core/events/AdEvents.h"
#include "services/AudioChannel.h"
#include "services/AudioManager.h"
#include "ui/LoadingSpinnerWidget.h"

#include "platform/App.h"
#include "platform/AudioSource.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/VideoPlayer.h"
#include "platform/ui/Image.h"
#include "platform/ui/Sprite.h"

#include <algorithm>
#include <atomic>

namespace
{

using Core::Events::AdEvents;

bool IsOnline()
{
    return Platform::App::Reachability() != Platform::NetworkReachability::NotReachable;
}

Core::Audio::AudioManager* AudioService()
{
    return Core::Audio::AudioManager::IsInitialised() ? Core::Audio::AudioManager::Instance() : nullptr;
}

// Without an audio service the sound counts as on.
bool MasterAudioOn()
{
    Core::Audio::AudioManager* audio = AudioService();
    return audio == nullptr || audio->AudioEnabled();
}

bool CrossPromotionInterstitialOnScreen()
{
    return Core::Ads::AdsManager::IsInitialised() && Core::Ads::AdsManager::Instance()->IsCrossPromotionInterstitialActive();
}

// Ids start at 1 and are handed out atomically, so two players never share a cancel key.
uint64_t NextInstanceId()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

} // namespace

CrossPromotion::CrossPromotion() : m_instanceId(NextInstanceId())
{
}

void CrossPromotion::SetImage(Platform::Image* image)
{
    m_image = Platform::Ref<Platform::Image>(image);
}

void CrossPromotion::SetVisualContainer(Platform::SceneObject* container)
{
    m_visualContainer = container != nullptr ? container->weak_from_this() : std::weak_ptr<Platform::SceneObject>();
    // Kept apart from the weak pointer: a container that was set and later destroyed still counts
    // as set, so a refused play hides instead of destroying this player's object.
    m_hasVisualContainer = container != nullptr;
}

void CrossPromotion::SetLoadingSpinner(LoadingSpinnerWidget* spinner)
{
    m_loadingSpinner = Platform::Ref<LoadingSpinnerWidget>(spinner);
}

void CrossPromotion::OnCreate()
{
    RequestBaseBehaviour::OnCreate();
    AdEvents::AdStartedShow.Subscribe(this, [this] { Mute(true); });
    AdEvents::AdShown.Subscribe(this, [this](const std::string&) { Mute(false); });
}

// The handlers capture this, so they have to be gone before the player is.
void CrossPromotion::OnDestroy()
{
    AdEvents::AdStartedShow.UnsubscribeAll(this);
    AdEvents::AdShown.UnsubscribeAll(this);
    RequestBaseBehaviour::OnDestroy();
}

void CrossPromotion::OnDisable()
{
    RequestBaseBehaviour::OnDisable();
    // Its routines stop with it (the engine's rule); a hidden panel is started again by its
    // placement.
    StopAllRoutines();
}

void CrossPromotion::Initialize(const std::string& location, std::optional<std::vector<VisualDependency>> dependencies)
{
    m_visualDependencies = std::move(dependencies);
    Grovik::CrossPromotionManager* manager = Grovik::CrossPromotionManager::Instance();
    // With no manager the location stays null, and PlayAd then refuses.
    m_adLocation = manager != nullptr ? manager->GetLocationSettings(location) : nullptr;
    Platform::App::SetRunInBackground(true);
}

void CrossPromotion::PlayAd(std::function<void()> playedCallback, std::function<void()> errorCallback, bool continuedPlay)
{
    // The callbacks are stored only for an accepted play. A refused one runs those it was given
    // and leaves the stored ones as they were.
    if (IsOnline() && m_adLocation != nullptr && m_adLocation->CanShow())
    {
        m_videoPlayedCallback = std::move(playedCallback);
        m_videoErrorCallback = std::move(errorCallback);
        m_continuedPlay = continuedPlay;
        PlayAdInternal(false);
        return;
    }
    if (m_hasVisualContainer)
    {
        Hide();
    }
    else if (Object() != nullptr)
    {
        Platform::Engine::Get().Destroy(Object());
    }
    if (playedCallback)
    {
        playedCallback();
    }
    if (errorCallback)
    {
        errorCallback();
    }
}

void CrossPromotion::PlayAdInternal(bool replay)
{
    // The ad is chosen first, because the gap test, the image, the video path and the loop count
    // below are all read from the location.
    m_adLocation->UpdateAd();
    if (m_adLocation->IsEmptyAd())
    {
        Hide();
        StartRoutine(WaitTime(m_adLocation->GetTimer()), "CrossPromotion.WaitTime");
        m_adLocation->CacheNext();
    }
    else
    {
        // A replay keeps the image on screen and reuses m_texture from the first play, so nothing
        // is hidden or downloaded again between loops.
        if (!replay)
        {
            Hide();
            LoadImage();
            m_adLocation->CacheNext();
        }
        // Asked again on each play, so a repeat can switch from the still image to the video once
        // a path is available.
        if (std::optional<std::string> path = m_adLocation->GetVideoPath())
        {
            StartRoutine(PlayVideo(*path), "CrossPromotion.PlayVideo");
        }
        else
        {
            StartRoutine(StartStaticAd(), "CrossPromotion.StartStaticAd");
        }
    }
    AfterPlayActions();
}

// Counts a play when it is started, not when it ends. With a loop count of 2 the counter goes 0 to
// 1, 1 to 2, and the third play moves the index on and resets it to 0. A negative loop count never
// moves the index, so the same ad repeats.
void CrossPromotion::AfterPlayActions()
{
    const int32_t loops = m_adLocation->GetLoopCount();
    if (loops < 0 || m_currentLoopCounter < loops)
    {
        ++m_currentLoopCounter;
    }
    else
    {
        m_adLocation->BumpIndex();
        m_currentLoopCounter = 0;
    }
}

void CrossPromotion::CheckWhatPlayNext()
{
    // The played callback that ran just before may have destroyed this player.
    if (!m_continuedPlay || IsDestroyed())
    {
        return;
    }
    // Each turn of the rotation builds a new video player, so the mute and master audio settings
    // are read afresh for it.
    RemoveVideoPlayer();
    // A later reply may have left the location without ads: the rotation stops there.
    if (!m_adLocation->CanShow())
    {
        Hide();
        return;
    }
    // A counter other than 0 means the ad has plays left. After its last play AfterPlayActions has
    // set it to 0, and the next ad is loaded in full.
    PlayAdInternal(m_currentLoopCounter != 0);
}

std::string CrossPromotion::CancelKey() const
{
    return "CrossPromotion" + std::to_string(m_instanceId);
}

void CrossPromotion::LoadImage()
{
    std::optional<std::string> url = m_adLocation->GetImage();
    m_texture.reset();
    // Raised before the request goes out, as StartStaticAd waits on this flag; each outcome below
    // has to lower it or that wait would not end.
    m_imageLoading = true;
    // An answer for the previous ad must not land on this one.
    WebImage::CancelRequest(CancelKey());
    if (!url)
    {
        // No texture and nothing loading: StartStaticAd takes this as a failed image, while a
        // video plays on without it.
        m_imageLoading = false;
        return;
    }
    if (LoadingSpinnerWidget* spinner = m_loadingSpinner.Get())
    {
        spinner->RequestSent(1);
    }
    // A wait time of 0 (no settings at start-up) leaves the download layer's own limits.
    const int64_t wait = Grovik::CrossPromotionManager::MaxWaitTime();
    const float timeout = wait > 0 ? static_cast<float>(wait) : -1.0f;
    // The reply can come after the player is destroyed; the reference then yields null and the
    // reply is dropped.
    Platform::Ref<CrossPromotion> self(this);
    ImageRequest(
        *url,
        [self](const WebImage::ServerImage& image) {
            if (CrossPromotion* player = self.Get())
            {
                player->m_texture = image.texture;
                player->m_imageLoading = false;
            }
        },
        [self](const std::string& reason) {
            if (CrossPromotion* player = self.Get())
            {
                Platform::Log::Warning("Promotion image did not load: " + reason);
                player->m_texture.reset();
                player->m_imageLoading = false;
            }
        },
        nullptr, CancelKey(), timeout);
}

// CheckWhatPlayNext is not called from here, which is what ends the rotation after a failed image.
void CrossPromotion::LoadImageError()
{
    Hide();
    if (m_videoErrorCallback)
    {
        // A copy: the callback may end this player's placement.
        std::function<void()> error = m_videoErrorCallback;
        error();
    }
}

void CrossPromotion::SetTint(float alpha)
{
    if (Platform::Image* image = m_image.Get())
    {
        image->SetColor({1.0f, 1.0f, 1.0f, alpha});
    }
}

void CrossPromotion::Fade()
{
    Platform::VideoPlayer* player = m_videoPlayer.Get();
    if (player == nullptr)
    {
        return;
    }
    const double fadeFrames = FADE_TIME / Platform::Time::FixedDeltaTimeExact();
    const auto frame = static_cast<double>(player->Frame());
    const double distance = std::min(frame, static_cast<double>(player->FrameCount()) - frame);
    SetTint(fadeFrames > distance ? static_cast<float>(std::clamp(distance / fadeFrames, 0.0, 1.0)) : 1.0f);
}

void CrossPromotion::RemoveVideoPlayer()
{
    if (Platform::VideoPlayer* player = m_videoPlayer.Get())
    {
        player->Stop();
        Platform::Engine::Get().Destroy(player);
    }
    // PlayVideo looks at this reference after each frame it waits and ends quietly once it is
    // empty.
    m_videoPlayer.Reset();
    RemoveAudioSource();
}

void CrossPromotion::RemoveAudioSource()
{
    if (Platform::AudioSource* source = m_audioSource.Get())
    {
        Platform::Engine::Get().Destroy(source);
    }
    m_audioSource.Reset();
}

void CrossPromotion::Show()
{
    m_shown = true;
    if (auto container = m_visualContainer.lock())
    {
        container->SetActive(true);
    }
    if (m_visualDependencies)
    {
        for (const VisualDependency& dependency : *m_visualDependencies)
        {
            // An object destroyed meanwhile is skipped. One with show false is switched off here
            // and back on by Hide.
            if (auto object = dependency.gameObject.lock())
            {
                object->SetActive(dependency.show);
            }
        }
    }
}

void CrossPromotion::Hide()
{
    m_shown = false;
    if (auto container = m_visualContainer.lock())
    {
        container->SetActive(false);
    }
    if (m_visualDependencies)
    {
        for (const VisualDependency& dependency : *m_visualDependencies)
        {
            if (auto object = dependency.gameObject.lock())
            {
                object->SetActive(!dependency.show);
            }
        }
    }
}

void CrossPromotion::PressedAdd()
{
    if (Core::Audio::AudioManager* audio = AudioService())
    {
        audio->PlayOneShot(AUDIO_SFX_CONFIRM, Core::Audio::AudioManager::CHANNEL_SFX, 1.0f);
    }
    const std::string url = m_adLocation != nullptr ? m_adLocation->GetActionUrl() : std::string();
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
    {
        Platform::Log::Warning("Promotion link refused: \"" + url + "\" is no http or https address");
        return;
    }
    Platform::App::OpenURL(url);
}

std::string CrossPromotion::GetCurrentAdAnalyticName() const
{
    if (m_adLocation == nullptr || !m_adLocation->GetAd())
    {
        return {};
    }
    return m_adLocation->GetAd()->name.value_or("");
}

// Leaves out the connection test, so PlayAd can still refuse after this returned true.
bool CrossPromotion::HasVideosToShow() const
{
    return m_adLocation != nullptr && m_adLocation->CanShow();
}

void CrossPromotion::Mute(bool mute)
{
    // Does nothing for a video started without sound, or after its end, when the audio source has
    // been removed.
    if (Platform::VideoPlayer* player = m_videoPlayer.Get(); player != nullptr && m_audioSource)
    {
        player->SetAudioMute(mute);
    }
}

// Serves both as the whole routine of a gap and as the closing part of a still image. A wait of
// 1500 gives 1.5 seconds.
Platform::Routine CrossPromotion::WaitTime(int64_t milliseconds)
{
    if (milliseconds > 0)
    {
        co_await Platform::WaitForSeconds{static_cast<float>(milliseconds) / 1000.0f};
    }
    else
    {
        // Never at once: a list of zero-length gaps must not spin within one frame.
        co_await Platform::NextFrame{};
    }
    if (m_videoPlayedCallback)
    {
        // Runs on a copy, since the callback may call PlayAd and replace the stored one while it
        // is executing.
        std::function<void()> played = m_videoPlayedCallback;
        played();
    }
    CheckWhatPlayNext();
}

Platform::Routine CrossPromotion::StartStaticAd()
{
    // Has no time limit of its own; the image request's answer or failure ends the wait.
    while (m_imageLoading)
    {
        co_await Platform::NextFrame{};
    }
    if (LoadingSpinnerWidget* spinner = m_loadingSpinner.Get())
    {
        spinner->RequestReceived(false);
    }
    if (!m_texture)
    {
        LoadImageError();
        co_return;
    }
    Show();
    if (Platform::Image* image = m_image.Get())
    {
        image->SetSprite(Platform::Sprite::FromTexture(m_texture));
    }
    SetTint(1.0f);
    // An ad without a positive timer takes the global display time: a timer of 0 with a setting of
    // 5000 shows for 5 seconds. Without settings it lasts one frame.
    int64_t milliseconds = m_adLocation->GetTimer();
    if (milliseconds <= 0)
    {
        auto settings = Grovik::CrossPromotionManager::GlobalSettings();
        milliseconds = settings ? settings->ambientImageBackupDisplayTime : 0;
    }
    co_await WaitTime(milliseconds);
}

// The path is taken by value because the routine outlives the call that starts it.
Platform::Routine CrossPromotion::PlayVideo(std::string filePath)
{
    const bool muted = m_adLocation->Muted() || !MasterAudioOn();
    // A player left over from an earlier single play is used again with the audio output it was
    // built with.
    if (!m_videoPlayer)
    {
        auto* player = Object()->AddComponent<Platform::VideoPlayer>();
        player->SetPlayOnAwake(false);
        if (muted)
        {
            player->SetAudioOutputMode(Platform::VideoAudioOutputMode::None);
            player->EnableAudioTrack(0, false);
        }
        else
        {
            auto* source = Object()->AddComponent<Platform::AudioSource>();
            if (Core::Audio::AudioManager* audio = AudioService())
            {
                if (const Core::Audio::AudioChannel* master = audio->GetChannel(Core::Audio::AudioManager::CHANNEL_MASTER))
                {
                    source->SetOutputGroup(master->GetAudioMixerGroup());
                }
            }
            player->SetAudioOutputMode(Platform::VideoAudioOutputMode::AudioSource);
            player->SetTargetAudioSource(0, source);
            player->EnableAudioTrack(0, true);
            m_audioSource = Platform::Ref<Platform::AudioSource>(source);
        }
        m_videoPlayer = Platform::Ref<Platform::VideoPlayer>(player);
    }
    Platform::VideoPlayer* player = m_videoPlayer.Get();
    player->SetUrl("file://" + filePath);
    player->Prepare();

    double waited = 0.0;
    while (!player->IsPrepared())
    {
        co_await Platform::NextFrame{};
        // Fetched again after every wait, since the player may have been removed during the frame
        // and the old pointer would dangle.
        player = m_videoPlayer.Get();
        if (player == nullptr)
        {
            co_return;
        }
        // Unscaled time keeps the limit running while the game's time scale is 0.
        waited += Platform::Time::UnscaledDeltaTime();
        if (waited > static_cast<double>(Grovik::CrossPromotionManager::MaxWaitTime()))
        {
            player->Stop();
            // The still image was requested when this ad was first loaded, so it may already be
            // there. The new routine takes over the callbacks and the next step, and this one just
            // ends.
            StartRoutine(StartStaticAd(), "CrossPromotion.StartStaticAd");
            co_return;
        }
    }

    Show();
    // Starts transparent in continued play, so that the first frame does not flash before Fade
    // sets its opacity.
    SetTint(m_continuedPlay ? 0.0f : 1.0f);
    if (Platform::Image* image = m_image.Get())
    {
        image->SetSprite(Platform::Sprite::FromTexture(player->Texture()));
    }
    if (LoadingSpinnerWidget* spinner = m_loadingSpinner.Get())
    {
        spinner->RequestReceived(false);
    }
    player->Play();
    // An interstitial may have opened before this video had a player, when Mute had nothing to act
    // on, so its state is checked here as well.
    if (Platform::AudioSource* source = m_audioSource.Get();
        source != nullptr && !muted && MasterAudioOn() && !CrossPromotionInterstitialOnScreen())
    {
        source->Play();
    }
    while (player->IsPlaying())
    {
        if (m_continuedPlay)
        {
            Fade();
        }
        co_await Platform::NextFrame{};
        player = m_videoPlayer.Get();
        if (player == nullptr)
        {
            co_return;
        }
    }
    // Only the sound goes; the video player stays, and in single play its last picture remains.
    RemoveAudioSource();
    if (m_videoPlayedCallback)
    {
        std::function<void()> played = m_videoPlayedCallback;
        played();
    }
    CheckWhatPlayNext();
}
