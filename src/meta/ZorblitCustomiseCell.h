#pragma once

#include "core/BaseBehaviour.h"
#include "platform/Component.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace GrovikObjects
{
class Product;
}
namespace Platform
{
class Image;
class SceneObject;
class Text;
}
class InventoryItemAccessor;

// One ball skin of the skin screen's grid: its picture, a lock while the player does not own
// it (with a video mark when videos unlock it, counting the videos watched of those needed),
// an equipped mark, and a highlight for the last pressed locked skin. The state is derived
// from the item themes every time it is asked for.
class ZorblitCustomiseCell : public Core::BaseBehaviour
{
public:
    enum class CellState : int32_t
    {
        LOCKED = 0,
        UNLOCKED = 1,
        EQUIPPED = 2,
    };

    // A skin as the shop sells it; shared by the cell, the screen and the unlock panel.
    struct CellData
    {
        std::shared_ptr<GrovikObjects::Product> product;
        // The skin's descriptor (a BallThemeAccessor); owned by the theme manager.
        const InventoryItemAccessor* itemAccessor = nullptr;

        // The product's "rewardVideoRequirement"; 0 without extra data.
        int32_t RewardVideoRequirement() const;
    };
    using PressedCallback = std::function<void(const std::shared_ptr<CellData>&)>;

    // The template's parts; any may be missing.
    struct Parts
    {
        Platform::Image* displayImage = nullptr;
        Platform::Image* lockedImage = nullptr;
        Platform::SceneObject* equipped = nullptr;
        Platform::SceneObject* freeIcon = nullptr;
        // Inside the video mark: videos watched of those needed.
        Platform::Text* videoCount = nullptr;
        Platform::SceneObject* disabledState = nullptr;
    };
    void SetParts(const Parts& parts);

    void SetPressedCallback(PressedCallback callback) { m_pressedCallback = std::move(callback); }
    void SetCellData(std::shared_ptr<CellData> data) { m_cellData = std::move(data); }

    // EQUIPPED when the skin is equipped (a ball on trial counts), else UNLOCKED when owned,
    // else LOCKED. Without cell data or descriptor: LOCKED.
    void ConfigState();
    // Both pictures get the skin's icon (an icon that does not load leaves a plain shape, logged
    // once); the marks follow the state.
    void ConfigVisuals();
    // Equips an owned skin, lets the screen refresh every cell, then marks this cell when it is
    // still locked; plays the positive button sound.
    void OnCellPressed();

    void Config(PressedCallback pressedCallback, std::shared_ptr<CellData> data);
    void Refresh();
    const std::shared_ptr<CellData>& GetCellData() const { return m_cellData; }
    bool IsCellEquipped() const { return m_cellState == CellState::EQUIPPED; }
    CellState GetCellState() const { return m_cellState; }
    bool IsDisabledStateShown() const;

private:
    Platform::Ref<Platform::Image> m_displayImage;
    Platform::Ref<Platform::Image> m_lockedImage;
    std::weak_ptr<Platform::SceneObject> m_equipped;
    std::weak_ptr<Platform::SceneObject> m_freeIcon;
    Platform::Ref<Platform::Text> m_videoCount;
    std::weak_ptr<Platform::SceneObject> m_disabledState;
    PressedCallback m_pressedCallback;
    std::shared_ptr<CellData> m_cellData;
    CellState m_cellState = CellState::LOCKED;
    std::string m_shownPicture;
};
