#pragma once

#include "platform/AudioClip.h"

#include <memory>
#include <string>
#include <vector>

namespace Core::Audio
{

// A packaged sound (the platform's clip: samples, name, length).
using AudioClip = Platform::AudioClip;

// One named clip of the clip table. A reference without a clip plays nothing.
struct AudioClipReference
{
    std::shared_ptr<const AudioClip> audioClip;
    float volume = 1.0f;
    std::string name;
    int id = -1;
    bool isMain = false;

    AudioClipReference() = default;
    // A reference built from a name: main, id -1, volume 1.
    explicit AudioClipReference(std::string clipName) : name(std::move(clipName)), isMain(true) {}
};

// The designer-made table of the game's clips.
class AudioClipGroup
{
public:
    static constexpr const char* SFX_POPUP_APPEARS = "AUDIO_SFX_POPUP_APPEARS";
    static constexpr const char* SFX_PRESSED_STAR = "AUDIO_SFX_PRESSED_STAR";
    static constexpr const char* SFX_NOT_NOW = "AUDIO_SFX_NOT_NOW";
    static constexpr const char* SFX_CONFIRM = "AUDIO_SFX_CONFIRM";
    static constexpr const char* SFX_LEAVE_FEEDBACK = "AUDIO_SFX_LEAVE_FEEDBACK";
    static constexpr const char* XP_CUSTOMIZE_ITEM_EQUIPPED = "AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED";
    static constexpr const char* XP_AUDIO_BACK = "AUDIO_XP_AUDIO_BACK";
    static constexpr const char* XP_REROLL = "AUDIO_XP_REROLL";
    static constexpr const char* XP_EQUIP_PRESSED = "AUDIO_XP_EQUIP_PRESSED";

    // A new group holds the nine default entries above, in this order, each without a clip.
    AudioClipGroup();
    explicit AudioClipGroup(std::vector<AudioClipReference> clips) : audioClips(std::move(clips)) {}

    // The first entry of that name, else a new empty reference.
    AudioClipReference GetClipFromName(const std::string& name) const;
    // Entry i when it exists, else entry 0; a new empty reference when the group is empty.
    AudioClipReference GetClipAtIndex(int index) const;

    std::vector<AudioClipReference> audioClips;
};

} // namespace Core::Audio
