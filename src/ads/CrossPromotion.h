#pragma once

#include "backend/RequestBaseBehaviour.h"
#include "platform/Component.h"
#include "platform/Routine.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform
{
class AudioSource;
class Image;
class SceneObject;
class Texture2D;
class VideoPlayer;
} // namespace Platform

class LoadingSpinnerWidget;

namespace Grovik
{
class CrossPromotionLocation;
}

// Plays the ads of one cross-promotion location into its image: the ad's video from the video
// cache when it is there, else the ad's still image from the image CDN, nothing for a gap, each
// for as many plays as the ad asks (its loop count + 1), then the next ad of the rotation.
//
// Single play shows one ad and stops, leaving it on screen; continued play keeps rotating, each
// video fading in over its first FADE_TIME and out over its last. The played callback runs
// every time an ad has ended; the error callback when the still image is needed and cannot be
// had (the player then hides; in continued play nothing further starts). A play refused (no
// internet, no location or one that cannot show) hides the player, or without a visual
// container destroys its object, then runs the played and then the error callback.
//
// A video waits at most CrossPromotionManager::MaxWaitTime seconds to get prepared before the
// still image takes its place. A wait of 0 ms or less (a gap's or a still image's) still lasts
// one frame. The video's sound goes to an audio source only when the location is not muted and
// the master audio switch is on; it is muted while a full-screen ad is on screen.
class CrossPromotion : public Grovik::RequestBaseBehaviour
{
public:
    // An object of the screen around the placement, switched with the ad: on when the ad shows
    // and `show` is set, off when it hides (the opposite of `show`).
    struct VisualDependency
    {
        bool show = true;
        std::weak_ptr<Platform::SceneObject> gameObject;
    };

    static constexpr float FADE_TIME = 0.5f;
    static constexpr const char* AUDIO_SFX_CONFIRM = "AUDIO_SFX_CONFIRM";

    CrossPromotion();

    // Designer settings: the image (required), the object shown while an ad is visible and the
    // spinner shown while one is being fetched (both optional).
    void SetImage(Platform::Image* image);
    void SetVisualContainer(Platform::SceneObject* container);
    void SetLoadingSpinner(LoadingSpinnerWidget* spinner);

    // Looks the location up and keeps the dependencies; call once before PlayAd.
    void Initialize(const std::string& location, std::optional<std::vector<VisualDependency>> dependencies);
    void PlayAd(std::function<void()> playedCallback, std::function<void()> errorCallback, bool continuedPlay);
    void Show();
    void Hide();
    // The tap on the ad: the confirm sound, then the ad's address opened (http and https only).
    void PressedAdd();
    std::string GetCurrentAdAnalyticName() const;
    bool HasVideosToShow() const;
    void Mute(bool mute);

    Grovik::CrossPromotionLocation* Location() const { return m_adLocation; }
    Platform::Image* Image() const { return m_image.Get(); }
    Platform::VideoPlayer* Player() const { return m_videoPlayer.Get(); }
    Platform::AudioSource* Audio() const { return m_audioSource.Get(); }
    int32_t CurrentLoopCounter() const { return m_currentLoopCounter; }
    bool IsShown() const { return m_shown; }

    void OnCreate() override;
    void OnDestroy() override;
    void OnDisable() override;

private:
    void PlayAdInternal(bool replay);
    void AfterPlayActions();
    void CheckWhatPlayNext();
    void LoadImage();
    void LoadImageError();
    void Fade();
    void SetTint(float alpha);
    void RemoveVideoPlayer();
    void RemoveAudioSource();
    std::string CancelKey() const;
    Platform::Routine PlayVideo(std::string filePath);
    Platform::Routine StartStaticAd();
    Platform::Routine WaitTime(int64_t milliseconds);

    Platform::Ref<Platform::Image> m_image;
    std::weak_ptr<Platform::SceneObject> m_visualContainer;
    bool m_hasVisualContainer = false;
    Platform::Ref<LoadingSpinnerWidget> m_loadingSpinner;

    Grovik::CrossPromotionLocation* m_adLocation = nullptr;
    std::optional<std::vector<VisualDependency>> m_visualDependencies;
    bool m_continuedPlay = false;
    std::function<void()> m_videoPlayedCallback;
    std::function<void()> m_videoErrorCallback;
    int32_t m_currentLoopCounter = 0;
    Platform::Ref<Platform::VideoPlayer> m_videoPlayer;
    Platform::Ref<Platform::AudioSource> m_audioSource;
    std::shared_ptr<Platform::Texture2D> m_texture;
    bool m_imageLoading = false;
    bool m_shown = false;
    uint64_t m_instanceId;
};
