#pragma once

#include "services/AudioClipGroup.h"

namespace Core::Audio
{

// Fourteen entries of the audio manager's clip group by fixed index, for quick use by game
// code. On the first use of any of them all fourteen are taken from the manager (made when none
// exists yet); an index past the group's end gives entry 0, an empty group or a manager without
// one gives empty references (silence).
class AudioClips
{
public:
    static constexpr int SMASH_INDEX = 0;
    static constexpr int AUDIO_SFX_PRESSED_STAR_INDEX = 1;
    static constexpr int AUDIO_SFX_NOT_NOW_INDEX = 2;
    static constexpr int AUDIO_SFX_CONFIRM_INDEX = 3;
    static constexpr int AUDIO_SFX_LEAVE_FEEDBACK_INDEX = 4;
    static constexpr int AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED_INDEX = 5;
    static constexpr int AUDIO_XP_AUDIO_BACK_INDEX = 6;
    static constexpr int AUDIO_XP_REROLL_INDEX = 7;
    static constexpr int AUDIO_XP_EQUIP_PRESSED_INDEX = 8;
    static constexpr int TICKING_LOOP_INDEX = 9;
    static constexpr int BUTTON_POSITIVE_INDEX = 10;
    static constexpr int BUTTON_NEGATIVE_INDEX = 11;
    static constexpr int BGM_INDEX = 12;
    static constexpr int MENU_SELECT_INDEX = 13;
    static constexpr int COUNT = 14;

    // The ball breaking on a solid segment (channel 4).
    static const AudioClipReference& SMASH();
    static const AudioClipReference& AUDIO_SFX_PRESSED_STAR();
    static const AudioClipReference& AUDIO_SFX_NOT_NOW();
    static const AudioClipReference& AUDIO_SFX_CONFIRM();
    static const AudioClipReference& AUDIO_SFX_LEAVE_FEEDBACK();
    static const AudioClipReference& AUDIO_XP_CUSTOMIZE_ITEM_EQUIPPED();
    static const AudioClipReference& AUDIO_XP_AUDIO_BACK();
    static const AudioClipReference& AUDIO_XP_REROLL();
    static const AudioClipReference& AUDIO_XP_EQUIP_PRESSED();
    static const AudioClipReference& TICKING_LOOP();
    // Positive buttons, and negative and back buttons (channel 2).
    static const AudioClipReference& BUTTON_POSITIVE();
    static const AudioClipReference& BUTTON_NEGATIVE();
    // The background music (channel 1, looping).
    static const AudioClipReference& BGM();
    static const AudioClipReference& MENU_SELECT();
    // Any of the fourteen by index; an index out of range gives an empty reference.
    static const AudioClipReference& At(int index);

    // Takes the references again at the next use (tests).
    static void ResetForTesting();
};

} // namespace Core::Audio
