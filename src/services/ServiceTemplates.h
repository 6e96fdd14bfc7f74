#pragma once

#include <memory>

class GDPRData;

namespace Platform
{
class AudioMixer;
}

// Registers the packaged object templates of the app services ("Prefabs/AudioManager" and the
// share card's); the app start-up calls it once before the start-up driver runs.
void RegisterServiceTemplates();

// The game's mixer: groups Master, Music, SFX, Bounce and Smash (channels 0 to 4; music and
// effects feed the master, bounce and smash feed the effects) and the snapshots "All", "None",
// "MusicOnly" and "SFXOnly", starting in "All".
std::shared_ptr<Platform::AudioMixer> CreateGameAudioMixer();

// Registers the consent screens' templates: the classic, one-tap, privacy-settings and reminder
// popups and the reminder widget. The one-tap popup answers under its own consent asset, which
// must outlive every popup.
void RegisterConsentTemplates(const GDPRData* oneTapData);
