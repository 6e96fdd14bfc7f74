/*
 * Keeps one shared table of clip references, copied from the audio manager, so that game code can
 * reach a clip without a lookup by name. Each named accessor goes through At, which checks the
 * index and lets Clips fill the table if that has not happened yet. Later changes to the manager's
 * group are not seen until ResetForTesting empties the table.
 */
#include "services/AudioClips.h"

#include "services/AudioManager.h"

#include <array>

namespace Core::Audio
{

namespace
{

// The flag is separate because empty references are valid content: an empty group still counts as
// filled.
struct Table
{
    bool filled = false;
    std::array<AudioClipReference, AudioClips::COUNT> clips;
};

Table& Storage()
{
    static Table table;
    return table;
}

const Table& Clips()
{
    Table& table = Storage();
    if (!table.filled)
    {
        // Null only while the application quits; then nothing is kept and every clip is silent.
        if (AudioManager* manager = AudioManager::Instance())
        {
            for (int i = 0; i < AudioClips::COUNT; ++i)
            {
                // With a group of nine entries, indexes 9 to 13 all receive a copy of entry 0.
                table.clips[static_cast<size_t>(i)] = manager->GetClipAtIndex(i);
            }
            table.filled = true;
        }
    }
    return table;
}

} // namespace

const AudioClipReference& AudioClips::At(int index)
{
    // Static because the caller receives a reference that must outlive this call.
    static const AudioClipReference empty;
    // Checked before Clips is called, so a bad index never causes the manager to be fetched.
    if (index < 0 || index >= COUNT)
    {
        return empty;
    }
    return Clips().clips[static_cast<size_t>(index)];
}

const AudioClipReference& AudioClips::SMASH() { return At(SMASH_INDEX); }
const AudioClipReference& AudioClips::AUDIO_SFX_PRESSED_STAR() { return At(AUDIO_SFX_PRESSED_STAR_INDEX); }
const AudioClipReference& AudioClips::AUDIO_SFX_NOT_NOW() { return At(AUDIO_SFX_NOT_NOW_INDEX); }
const AudioClipReference& AudioClips::AUDIO_SFX_CONFIRM() { return At(AUDIO_SFX_CONFIRM_INDEX); }
const AudioClipReference& AudioClips::AUDIO_SFX_LEAVE_FEEDBACK() { return At(AUDIO_SFX_LEAVE_FEEDBACK_INDEX); }
const AudioClipReference& AudioClips::AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED() { return At(AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED_INDEX); }
const AudioClipReference& AudioClips::AUDIO_XP_AUDIO_BACK() { return At(AUDIO_XP_AUDIO_BACK_INDEX); }
const AudioClipReference& AudioClips::AUDIO_XP_REROLL() { return At(AUDIO_XP_REROLL_INDEX); }
const AudioClipReference& AudioClips::AUDIO_XP_EQUIP_PRESSED() { return At(AUDIO_XP_EQUIP_PRESSED_INDEX); }
const AudioClipReference& AudioClips::TICKING_LOOP() { return At(TICKING_LOOP_INDEX); }
const AudioClipReference& AudioClips::BUTTON_POSITIVE() { return At(BUTTON_POSITIVE_INDEX); }
const AudioClipReference& AudioClips::BUTTON_NEGATIVE() { return At(BUTTON_NEGATIVE_INDEX); }
const AudioClipReference& AudioClips::BGM() { return At(BGM_INDEX); }
const AudioClipReference& AudioClips::MENU_SELECT() { return At(MENU_SELECT_INDEX); }

void AudioClips::ResetForTesting()
{
    // The table is overwritten in place: references handed out earlier stay valid but read as
    // empty until the next fill.
    Storage() = Table();
}

} // namespace Core::Audio
