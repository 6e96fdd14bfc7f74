#pragma once

#include "core/BaseBehaviour.h"
#include "platform/Component.h"

#include <glm/vec4.hpp>

#include <memory>
#include <string>
#include <vector>

namespace GrovikObjects
{
class InventoryItem;
}
namespace Platform
{
class SceneObject;
}
class InventoryItemCellBase;

// One line of a recycled list of items: a fixed number of item cells under a container, each
// showing the item at its place in the list from a first index, or a plain placeholder where
// the list has ended. The cells and placeholders are made at the first Init and reused by every
// later one.
class CustomiseMonoCategoryCell : public Core::BaseBehaviour
{
public:
    static constexpr const char* DUMMY_NAME = "DummyObject";

    using Item = std::shared_ptr<GrovikObjects::InventoryItem>;

    // The template's parts: the cell template's path (an InventoryItemCellBase), the container
    // and the placeholders' colour.
    struct Parts
    {
        std::string cellModel;
        Platform::SceneObject* container = nullptr;
        glm::vec4 dummyColor{1.0f, 1.0f, 1.0f, 0.1f};
    };
    void SetParts(const Parts& parts);

    // Shows inventoryItems[firstIndex + i] in cell i for i < nCells (nCells below 0 counts as 0),
    // configured with the settings' "watchVideoToEquip"; the placeholder where that is outside.
    void Init(int firstIndex, int nCells, const std::vector<Item>& inventoryItems);

    const std::vector<Platform::Ref<InventoryItemCellBase>>& GetLevelCells() const { return m_levelCells; }
    const std::vector<std::weak_ptr<Platform::SceneObject>>& GetDummies() const { return m_dummy; }

    std::shared_ptr<Platform::Component> Clone() const override { return nullptr; }

private:
    Parts m_parts;
    std::weak_ptr<Platform::SceneObject> m_container;
    std::vector<Platform::Ref<InventoryItemCellBase>> m_levelCells;
    std::vector<std::weak_ptr<Platform::SceneObject>> m_dummy;
    bool m_made = false;
};
