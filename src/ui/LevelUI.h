#pragma once

#include "core/BaseBehaviour.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

class UIAnimator;

namespace Platform
{
class Graphic;
class Image;
class SceneObject;
class Text;
} // namespace Platform

// The level HUD over the game: the level's progress fill, the current and next level numbers,
// and a floating points label for every credit. The next level's disc takes the palette's
// background colour at every restart and swaps its colours, with a flash, when the level is
// completed. A level without a palette, or a palette whose "background" is not a hex colour,
// keeps the colours shown (logged). The HUD hides while the customise screen is open.
class LevelUI : public Core::BaseBehaviour
{
public:
    static constexpr const char* ANIM_LEVELCOMPLETEFLASH = "LevelCompleteFlash";
    static constexpr const char* ANIM_DEFAULT = "Default";
    // Seconds of the colour swap at a completed level.
    static constexpr float COLOUR_CHANGE_TIME = 0.5f;

    // Builds the HUD under parent (stretched over it) with its parts set; answers it.
    static LevelUI* Create(Platform::SceneObject& parent);

    // Template content.
    struct Parts
    {
        Platform::Image* fill = nullptr;
        Platform::Text* level = nullptr;
        Platform::Text* nextLevel = nullptr;
        UIAnimator* nextLevelAnim = nullptr;
        Platform::Image* nextLevelImage = nullptr;
        Platform::Image* nextLevelBackingImage = nullptr;
        // The template path of the points label.
        std::string hoopPoint;
        Platform::SceneObject* hoopPointSpawn = nullptr;
    };
    void SetParts(const Parts& parts);

    // The current and next level numbers of the level manager's current level.
    void SetLevelNumbers();

    Platform::Image* GetFill() const;
    Platform::Text* GetLevelText() const;
    Platform::Text* GetNextLevelText() const;
    Platform::Image* GetNextLevelImage() const;
    Platform::Image* GetNextLevelBackingImage() const;
    Platform::SceneObject* GetHoopPointSpawn() const { return m_hoopPointSpawn; }

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

private:
    // The palette background of the current level; false (logged) when there is none.
    static bool TryGetBackground(glm::vec4& colour);
    void UpdateFill();
    void OnGameStarted();
    void OnLevelComplete();
    void OnRestart(bool playerDied);
    void OnCustomiseScreenOpened();
    void OnCustomiseScreenClosed();
    void OnAddToScore(int32_t points);
    void ChangeColour(Platform::Graphic* graphic, const glm::vec4& target);

    Platform::Ref<Platform::Image> m_fill;
    Platform::Ref<Platform::Text> m_level;
    Platform::Ref<Platform::Text> m_nextLevel;
    Platform::Ref<UIAnimator> m_nextLevelAnim;
    Platform::Ref<Platform::Image> m_nextLevelImage;
    Platform::Ref<Platform::Image> m_nextLevelBackingImage;
    std::string m_hoopPoint;
    // A child of the HUD's object: lives as long as it does.
    Platform::SceneObject* m_hoopPointSpawn = nullptr;
};
