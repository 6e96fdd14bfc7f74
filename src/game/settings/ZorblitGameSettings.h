#pragma once

#include "game/settings/GameSettings.h"

#include <cstdint>
#include <memory>

// The game's settings document ("object_type" "game"): the framework blocks plus the level,
// gameplay and camera blocks of this game. The three game blocks are null until a document
// carries them; the readers below answer safe values for a missing block or document.
class ZorblitGameSettings : public GrovikObjects::GameSettings
{
public:
    // Limits of the endless level and of the one-last-chance continue.
    class LevelSettings : public Grovik::ServerObjectBase
    {
    public:
        int32_t numberOfOneLastChancePerLevel = 1;
        int32_t excessLevelsNumHoops = 15;
        int32_t excessLevelsNumHoopsSpiral = 40;

    protected:
        void AddMappings() override;
    };

    // The first ring of a level.
    class RingSettings : public Grovik::ServerObjectBase
    {
    public:
        bool firstRingFullySmashable = false;
        // Seconds per turn.
        float firstRingRotateDuration = 0.0f;

    protected:
        void AddMappings() override;
    };

    class ScoreSettings : public Grovik::ServerObjectBase
    {
    public:
        float levelMultiplier = 0.0f;

    protected:
        void AddMappings() override;
    };

    class ShieldSettings : public Grovik::ServerObjectBase
    {
    public:
        int32_t disappearDelay = 0;
        int32_t appearDelay = 0;
        bool shieldBreaksRing = false;
        bool shieldButtonAlwaysOn = false;

    protected:
        void AddMappings() override;
    };

    // Timing of the rechargeable shield bar, in milliseconds.
    class AutoShieldTimesSettings : public Grovik::ServerObjectBase
    {
    public:
        int64_t fillTime = 0;
        int64_t emptyTime = 0;
        int64_t emptyDelay = 0;
        int64_t invisibleTime = 0;

    protected:
        void AddMappings() override;
    };

    class GameplaySettings : public Grovik::ServerObjectBase
    {
    public:
        GrovikObjects::ServerBlock<RingSettings> ringSettings;
        GrovikObjects::ServerBlock<ShieldSettings> shieldSettings;
        GrovikObjects::ServerBlock<ScoreSettings> scoreSettings;
        bool shieldPersists = false;
        GrovikObjects::ServerString oneLastChanceText;
        bool ballFacePersists = false;
        bool firstShieldFree = false;
        bool tryShowFreeTrialOnOneLastChance = false;
        bool showCameraFaceButton = false;
        int32_t levelsCompleteBeforeCameraButtonFTUE = 0;
        GrovikObjects::ServerBlock<AutoShieldTimesSettings> autoShieldTimes;
        // Units per second.
        float ballSmashSpeed = 0.0f;
        bool ballSameColorAsSmashable = false;
        // Milliseconds between touching a solid segment and death.
        int64_t godHandDelay = 0;

        // The gameplay the game plays when no document brought a gameplay block: the values of
        // the packaged settings document.
        static std::shared_ptr<const GameplaySettings> BuiltIn();

        // The nested blocks as the game reads them: a block this one lacks reads as the
        // built-in gameplay's.
        const RingSettings& GetRingSettings() const;
        const ShieldSettings& GetShieldSettings() const;
        const ScoreSettings& GetScoreSettings() const;
        const AutoShieldTimesSettings& GetAutoShieldTimes() const;

    protected:
        void AddMappings() override;
    };

    // The lens for one screen shape.
    class AspectConfig : public Grovik::ServerObjectBase
    {
    public:
        float orthographicSize = -4.0f;
        // Used as the field of view.
        float projection = -0.7f;

    protected:
        void AddMappings() override;
    };

    class CameraSettings : public Grovik::ServerObjectBase
    {
    public:
        float cameraOffsetZ = -4.0f;
        float cameraOffsetY = 2.3f;
        bool orthographic = true;
        float polePosY = -1.2f;
        // Downward tilt in degrees.
        float cameraAngle = 26.0f;
        GrovikObjects::ServerBlock<AspectConfig> wideScreen;
        GrovikObjects::ServerBlock<AspectConfig> standarScreen;
        GrovikObjects::ServerBlock<AspectConfig> longScreen;

    protected:
        void AddMappings() override;
    };

    GrovikObjects::ServerBlock<LevelSettings> levelSettings;
    GrovikObjects::ServerBlock<GameplaySettings> gameplaySettings;
    GrovikObjects::ServerBlock<CameraSettings> cameraSettings;

    // Every settings document that arrives replaces the cached one.
    bool IsNewer(const Grovik::ServerObjectBase* cacheData) const override;

    // The blocks as the game reads them, for a document that may be null: a missing level or
    // camera block reads as that block's defaults (an endless level of 40 rings, the default
    // camera without lens settings), a missing gameplay block as GameplaySettings::BuiltIn().
    static const LevelSettings& GetLevelSettings(const ZorblitGameSettings* settings);
    static const GameplaySettings& GetGameplaySettings(const ZorblitGameSettings* settings);
    static const CameraSettings& GetCameraSettings(const ZorblitGameSettings* settings);

protected:
    void AddMappings() override;
};
