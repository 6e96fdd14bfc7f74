#include "services/ServiceTemplates.h"

#include "services/AudioClipGroup.h"
#include "services/AudioManager.h"
#include "services/GDPRReminderWidget.h"
#include "services/PopUpGDPR.h"
#include "services/PopUpGDPROneTap.h"
#include "services/PopUpGDPRPrivacy.h"
#include "services/PopUpGDPRReminder.h"
#include "services/PopupShareMoment.h"
#include "services/RatePopUp.h"

#include "platform/AudioClip.h"
#include "platform/AudioMixer.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"

namespace
{

// The packaged sounds of the clip group, in its order: the first fourteen are the entries the
// game reaches by index (AudioClips), the rest are looked up by name. Each is the file
// "Audio/<name>.wav" of the assets, made at build time by tools/sound_synth_tool.
struct ClipEntry
{
    const char* name;
    float volume;
};

constexpr ClipEntry GAME_CLIPS[] = {
    {"SMASH", 1.0f},
    {"AUDIO_SFX_PRESSED_STAR", 1.0f},
    {"AUDIO_SFX_NOT_NOW", 1.0f},
    {"AUDIO_SFX_CONFIRM", 1.0f},
    {"AUDIO_SFX_LEAVE_FEEDBACK", 1.0f},
    {"AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED", 1.0f},
    {"AUDIO_XP_AUDIO_BACK", 1.0f},
    {"AUDIO_XP_REROLL", 1.0f},
    {"AUDIO_XP_EQUIP_PRESSED", 1.0f},
    {"TICKING_LOOP", 1.0f},
    {"BUTTON_POSITIVE", 1.0f},
    {"BUTTON_NEGATIVE", 1.0f},
    // The music sits under the effects.
    {"BGM", 0.7f},
    {"MENU_SELECT", 1.0f},
    {"AUDIO_SFX_POPUP_APPEARS", 1.0f},
    {"AUDIO_NO_THANKS", 1.0f},
    {"GIFT_BOX_FALLS", 1.0f},
    {"GIFT_BOX_SQUEEZE", 1.0f},
    {"double_xp", 1.0f},
    {"fill_xp", 1.0f},
    // The XP bar's own looping source plays it while the bar fills.
    {"XP_BAR_FILL", 0.6f},
    {"MENU_CANCEL", 1.0f},
    {"BUTTON_BACK", 1.0f},
    // A ring shattering under the ball, and the ball bouncing (their sources are on the rings'
    // sound objects and on the ball).
    {"RING_SMASH", 0.9f},
    {"BALL_BOUNCE", 0.8f},
};

std::shared_ptr<Core::Audio::AudioClipGroup> CreateGameClipGroup()
{
    std::vector<Core::Audio::AudioClipReference> clips;
    for (const ClipEntry& entry : GAME_CLIPS)
    {
        Core::Audio::AudioClipReference clip(entry.name);
        clip.audioClip = Platform::AudioClip::Load(std::string("Audio/") + entry.name);
        clip.volume = entry.volume;
        clips.push_back(std::move(clip));
    }
    return std::make_shared<Core::Audio::AudioClipGroup>(std::move(clips));
}

} // namespace

std::shared_ptr<Platform::AudioMixer> CreateGameAudioMixer()
{
    Platform::AudioMixerDef def;
    def.name = "GameMixer";
    def.groups = {{"Master", -1}, {"Music", 0}, {"SFX", 0}, {"Bounce", 2}, {"Smash", 2}};
    // Volumes of Master, Music and SFX; bounce and smash follow the effects.
    def.snapshots = {
        {"All", {1.0f, 1.0f, 1.0f}},
        {"None", {0.0f, 1.0f, 1.0f}},
        {"MusicOnly", {1.0f, 1.0f, 0.0f}},
        {"SFXOnly", {1.0f, 0.0f, 1.0f}},
    };
    def.startSnapshot = 0;
    return Platform::AudioMixer::Create(def);
}

void RegisterServiceTemplates()
{
    Platform::Templates::Register(Core::Audio::AudioManager::PREFAB_NAME,
                                  [](Platform::SceneObject& root)
                                  {
                                      auto* manager = root.AddComponent<Core::Audio::AudioManager>();
                                      std::shared_ptr<Platform::AudioMixer> mixer = CreateGameAudioMixer();
                                      manager->SetAudioMixer(mixer);
                                      manager->SetSnapshots(mixer->FindSnapshot("All"), mixer->FindSnapshot("None"),
                                                            mixer->FindSnapshot("MusicOnly"),
                                                            mixer->FindSnapshot("SFXOnly"));
                                      manager->SetOneShotGroups(
                                          {mixer->FindGroup("SFX"), mixer->FindGroup("Bounce"), mixer->FindGroup("Smash")});
                                      manager->SetAudioClips(CreateGameClipGroup());
                                  });
    PopupShareMoment::RegisterTemplates();
    RatePopUp::RegisterTemplate();
}

void RegisterConsentTemplates(const GDPRData* oneTapData)
{
    Core::GDPR::PopUpGDPR::RegisterTemplate();
    Core::GDPR::PopUpGDPROneTap::RegisterTemplate(oneTapData);
    Core::GDPR::PopUpGDPRPrivacy::RegisterTemplate();
    Core::GDPR::PopUpGDPRReminder::RegisterTemplate();
    Core::GDPR::GDPRReminderWidget::RegisterTemplate();
}
