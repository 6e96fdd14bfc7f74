/*
 * Fills the default clip table and looks entries up by name or index, returning copies, so a
 * caller can change its result without touching the table.
 */
#include "services/AudioClipGroup.h"

namespace Core::Audio
{

AudioClipGroup::AudioClipGroup()
{
    for (const char* name : {SFX_POPUP_APPEARS, SFX_PRESSED_STAR, SFX_NOT_NOW, SFX_CONFIRM, SFX_LEAVE_FEEDBACK,
                             XP_CUSTOMIZE_ITEM_EQUIPPED, XP_AUDIO_BACK, XP_REROLL, XP_EQUIP_PRESSED})
    {
        audioClips.emplace_back(name);
    }
}

AudioClipReference AudioClipGroup::GetClipFromName(const std::string& name) const
{
    for (const AudioClipReference& clip : audioClips)
    {
        // A found entry may still lack a clip, as the defaults do; an empty name is what marks a
        // miss.
        if (clip.name == name)
        {
            return clip;
        }
    }
    return AudioClipReference();
}

AudioClipReference AudioClipGroup::GetClipAtIndex(int index) const
{
    if (audioClips.empty())
    {
        return AudioClipReference();
    }
    // The sign is tested before the cast, which would turn -1 into a huge index.
    if (index >= 0 && static_cast<size_t>(index) < audioClips.size())
    {
        return audioClips[static_cast<size_t>(index)];
    }
    return audioClips.front();
}

} // namespace Core::Audio
