/*
 * Ties the keys of the settings document to the fields of the level, gameplay and camera blocks,
 * and provides readers that return a usable block even when the document or the block is missing.
 * Each AddMappings registers the keys of one block, and nested blocks are registered as a single
 * field that has its own mappings. The static readers choose between the document's block and a
 * fallback shared by the whole process, and the gameplay getters repeat that choice for each
 * nested block. The choice is made per block, not per field, so a block that is present is used as
 * it stands.
 */
#include "game/settings/ZorblitGameSettings.h"

#include <string>

// The strings are the document's key names and the member pointers say where each value lands. A
// field can be renamed freely, but a changed string no longer matches documents that use the old
// key.
void ZorblitGameSettings::LevelSettings::AddMappings()
{
    AddMapping("numberOfOneLastChancePerLevel", &LevelSettings::numberOfOneLastChancePerLevel);
    AddMapping("excessLevelsNumHoops", &LevelSettings::excessLevelsNumHoops);
    AddMapping("excessLevelsNumHoopsSpiral", &LevelSettings::excessLevelsNumHoopsSpiral);
}

void ZorblitGameSettings::RingSettings::AddMappings()
{
    AddMapping("firstRingFullySmashable", &RingSettings::firstRingFullySmashable);
    AddMapping("firstRingRotateDuration", &RingSettings::firstRingRotateDuration);
}

void ZorblitGameSettings::ScoreSettings::AddMappings()
{
    AddMapping("levelMultiplier", &ScoreSettings::levelMultiplier);
}

void ZorblitGameSettings::ShieldSettings::AddMappings()
{
    AddMapping("disappearDelay", &ShieldSettings::disappearDelay);
    AddMapping("appearDelay", &ShieldSettings::appearDelay);
    AddMapping("shieldBreaksRing", &ShieldSettings::shieldBreaksRing);
    AddMapping("shieldButtonAlwaysOn", &ShieldSettings::shieldButtonAlwaysOn);
}

void ZorblitGameSettings::AutoShieldTimesSettings::AddMappings()
{
    AddMapping("fillTime", &AutoShieldTimesSettings::fillTime);
    AddMapping("emptyTime", &AutoShieldTimesSettings::emptyTime);
    AddMapping("emptyDelay", &AutoShieldTimesSettings::emptyDelay);
    AddMapping("invisibleTime", &AutoShieldTimesSettings::invisibleTime);
}

// The ring, shield, score and auto-shield entries are nested blocks that stay null when the
// document lacks them. Read them through the Get methods below, which cover that case, rather than
// directly.
void ZorblitGameSettings::GameplaySettings::AddMappings()
{
    AddMapping("ringSettings", &GameplaySettings::ringSettings);
    AddMapping("shieldSettings", &GameplaySettings::shieldSettings);
    AddMapping("scoreSettings", &GameplaySettings::scoreSettings);
    AddMapping("shieldPersists", &GameplaySettings::shieldPersists);
    AddMapping("oneLastChanceText", &GameplaySettings::oneLastChanceText);
    AddMapping("ballFacePersists", &GameplaySettings::ballFacePersists);
    AddMapping("firstShieldFree", &GameplaySettings::firstShieldFree);
    AddMapping("tryShowFreeTrialOnOneLastChance", &GameplaySettings::tryShowFreeTrialOnOneLastChance);
    AddMapping("showCameraFaceButton", &GameplaySettings::showCameraFaceButton);
    AddMapping("levelsCompleteBeforeCameraButtonFTUE", &GameplaySettings::levelsCompleteBeforeCameraButtonFTUE);
    AddMapping("autoShieldTimes", &GameplaySettings::autoShieldTimes);
    AddMapping("ballSmashSpeed", &GameplaySettings::ballSmashSpeed);
    AddMapping("ballSameColorAsSmashable", &GameplaySettings::ballSameColorAsSmashable);
    AddMapping("godHandDelay", &GameplaySettings::godHandDelay);
}

// Builds the fallback on the first call and hands out the same shared instance afterwards;
// initialisation of a function-local static is thread-safe. A default-constructed GameplaySettings
// would not serve here, since its initialisers are mostly zero or false, for example a
// ballSmashSpeed of 0.
std::shared_ptr<const ZorblitGameSettings::GameplaySettings> ZorblitGameSettings::GameplaySettings::BuiltIn()
{
    static const std::shared_ptr<const GameplaySettings> BUILT_IN = [] {
        auto ring = std::make_shared<RingSettings>();
        ring->firstRingFullySmashable = true;
        // Three seconds per turn, which is 120 degrees per second.
        ring->firstRingRotateDuration = 3.0f;

        auto shield = std::make_shared<ShieldSettings>();
        shield->disappearDelay = 3000;
        shield->appearDelay = 1000;
        shield->shieldBreaksRing = true;
        shield->shieldButtonAlwaysOn = false;

        auto score = std::make_shared<ScoreSettings>();
        score->levelMultiplier = 1.0f;

        auto autoShield = std::make_shared<AutoShieldTimesSettings>();
        autoShield->fillTime = 2000;
        autoShield->emptyTime = 4000;
        autoShield->emptyDelay = 500;
        autoShield->invisibleTime = 1000;

        auto gameplay = std::make_shared<GameplaySettings>();
        // All four nested blocks must be set on this object. The getters dereference them without
        // a check when the document's own block is null, so leaving one out would make its getter
        // dereference null.
        gameplay->ringSettings = ring;
        gameplay->shieldSettings = shield;
        gameplay->scoreSettings = score;
        gameplay->shieldPersists = false;
        gameplay->oneLastChanceText = std::string("GameOver.OneLastChanceThanks");
        gameplay->ballFacePersists = false;
        gameplay->firstShieldFree = true;
        gameplay->tryShowFreeTrialOnOneLastChance = true;
        gameplay->showCameraFaceButton = false;
        gameplay->levelsCompleteBeforeCameraButtonFTUE = 3;
        gameplay->autoShieldTimes = autoShield;
        gameplay->ballSmashSpeed = 4.0f;
        // The ball shows the equipped skin's own colours.
        gameplay->ballSameColorAsSmashable = false;
        // At 60 frames per second this is about seven frames.
        gameplay->godHandDelay = 120;
        // Done while the object is still mutable, because after the return callers share it as
        // const.
        gameplay->EnsureMappings();
        return std::shared_ptr<const GameplaySettings>(gameplay);
    }();
    return BUILT_IN;
}

// The reference points either into this block or into the static fallback. In the first case it is
// valid only as long as this block keeps its ring settings, so copy the values if they must
// survive a change of document.
const ZorblitGameSettings::RingSettings& ZorblitGameSettings::GameplaySettings::GetRingSettings() const
{
    return ringSettings ? *ringSettings : *BuiltIn()->ringSettings;
}

// A document that carries ring settings but no shield settings mixes both sources: its own ring
// values, and the built-in disappearDelay of 3000.
const ZorblitGameSettings::ShieldSettings& ZorblitGameSettings::GameplaySettings::GetShieldSettings() const
{
    return shieldSettings ? *shieldSettings : *BuiltIn()->shieldSettings;
}

const ZorblitGameSettings::ScoreSettings& ZorblitGameSettings::GameplaySettings::GetScoreSettings() const
{
    return scoreSettings ? *scoreSettings : *BuiltIn()->scoreSettings;
}

const ZorblitGameSettings::AutoShieldTimesSettings& ZorblitGameSettings::GameplaySettings::GetAutoShieldTimes() const
{
    return autoShieldTimes ? *autoShieldTimes : *BuiltIn()->autoShieldTimes;
}

void ZorblitGameSettings::AspectConfig::AddMappings()
{
    AddMapping("orthographicSize", &AspectConfig::orthographicSize);
    AddMapping("projection", &AspectConfig::projection);
}

void ZorblitGameSettings::CameraSettings::AddMappings()
{
    AddMapping("cameraOffsetZ", &CameraSettings::cameraOffsetZ);
    AddMapping("cameraOffsetY", &CameraSettings::cameraOffsetY);
    AddMapping("orthographic", &CameraSettings::orthographic);
    AddMapping("polePosY", &CameraSettings::polePosY);
    AddMapping("cameraAngle", &CameraSettings::cameraAngle);
    AddMapping("wideScreen", &CameraSettings::wideScreen);
    // The key and the member are spelled differently. Documents use the key's spelling, so
    // aligning the two must be done on the member's side.
    AddMapping("standardScreen", &CameraSettings::standarScreen);
    AddMapping("longScreen", &CameraSettings::longScreen);
}

void ZorblitGameSettings::AddMappings()
{
    // This override replaces the base version, so the base must be called explicitly; without it
    // the framework's own blocks would not be mapped for this document type.
    GameSettings::AddMappings();
    AddMapping("levelSettings", &ZorblitGameSettings::levelSettings);
    AddMapping("gameplaySettings", &ZorblitGameSettings::gameplaySettings);
    AddMapping("cameraSettings", &ZorblitGameSettings::cameraSettings);
}

// The cached document is not looked at, so the answer is the same when it is null, identical or
// more recent.
bool ZorblitGameSettings::IsNewer(const Grovik::ServerObjectBase* cacheData) const
{
    (void)cacheData;
    return true;
}

// The null test comes first, so a missing document never has its member read. With no document the
// result is one last chance per level and 15 hoops, or 40 for the spiral kind.
const ZorblitGameSettings::LevelSettings& ZorblitGameSettings::GetLevelSettings(const ZorblitGameSettings* settings)
{
    static const LevelSettings DEFAULTS;
    return settings != nullptr && settings->levelSettings ? *settings->levelSettings : DEFAULTS;
}

const ZorblitGameSettings::GameplaySettings& ZorblitGameSettings::GetGameplaySettings(
    const ZorblitGameSettings* settings)
{
    // Falls back to the built-in values instead of a default-constructed block, unlike the level
    // and camera readers, whose in-class initialisers are already playable values.
    return settings != nullptr && settings->gameplaySettings ? *settings->gameplaySettings
                                                             : *GameplaySettings::BuiltIn();
}

const ZorblitGameSettings::CameraSettings& ZorblitGameSettings::GetCameraSettings(const ZorblitGameSettings* settings)
{
    // The defaults leave the three lens blocks null, so callers must check wideScreen,
    // standarScreen and longScreen before using them.
    static const CameraSettings DEFAULTS;
    return settings != nullptr && settings->cameraSettings ? *settings->cameraSettings : DEFAULTS;
}
