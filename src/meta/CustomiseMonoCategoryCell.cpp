/*
 * Shows a window of a longer item list in a fixed set of slots, each made of an item cell and a
 * placeholder. The first Init that finds the container makes the slots; that call and each later
 * one then choose, slot by slot, which of the two is active.
 */
#include "meta/CustomiseMonoCategoryCell.h"

#include "meta/InventoryItemCellBase.h"
#include "meta/XPManager.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <algorithm>

void CustomiseMonoCategoryCell::SetParts(const Parts& parts)
{
    m_parts = parts;
    m_container = parts.container != nullptr ? parts.container->weak_from_this() : std::weak_ptr<Platform::SceneObject>();
}

void CustomiseMonoCategoryCell::Init(int firstIndex, int nCells, const std::vector<Item>& inventoryItems)
{
    const int count = std::max(0, nCells);
    const std::shared_ptr<Platform::SceneObject> container = m_container.lock();
    if (container == nullptr || container->IsDestroyed())
    {
        Platform::Log::Warning("CustomiseMonoCategoryCell: no container; nothing shown");
        return;
    }
    if (!m_made)
    {
        // Set only after the container check, so an Init without a container leaves the slots to
        // be made by a later one. From here on their number is fixed: a larger nCells later is
        // capped at it.
        m_made = true;
        for (int i = 0; i < count; ++i)
        {
            Platform::SceneObject* object = Platform::Templates::Instantiate(m_parts.cellModel, container.get());
            auto* cell = object != nullptr ? object->GetComponent<InventoryItemCellBase>() : nullptr;
            if (cell == nullptr)
            {
                Platform::Log::Error("CustomiseMonoCategoryCell: the cell template '" + m_parts.cellModel + "' holds no cell");
            }
            // Stored even when null, so that cell i and placeholder i keep the same index.
            m_levelCells.emplace_back(cell);
            Platform::RectTransform* dummy = Platform::RectTransform::Create(DUMMY_NAME, container.get());
            dummy->Object()->AddComponent<Platform::Image>(m_parts.dummyColor);
            m_dummy.push_back(dummy->Object()->weak_from_this());
        }
    }
    const Core::XP::XPManager* xp = Core::XP::XPManager::Instance();
    const auto& settings = xp != nullptr ? xp->GetXPSettings() : nullptr;
    const bool watchVideoToEquip = settings && settings->watchVideoToEquip;
    const int made = static_cast<int>(std::min(m_levelCells.size(), m_dummy.size()));
    for (int i = 0; i < std::min(count, made); ++i)
    {
        // Widened to 64 bits so that a large firstIndex cannot overflow; a negative index counts
        // as outside. With 7 items, 3 slots and a firstIndex of 6, slot 0 shows the last item and
        // slots 1 and 2 their placeholders.
        const int64_t index = static_cast<int64_t>(firstIndex) + i;
        const bool inside = index >= 0 && index < static_cast<int64_t>(inventoryItems.size());
        InventoryItemCellBase* cell = m_levelCells[static_cast<size_t>(i)].Get();
        if (cell != nullptr)
        {
            // A cell outside the list is only hidden, not configured, so inventoryItems is never
            // read past its end.
            cell->Object()->SetActive(inside);
            if (inside)
            {
                cell->Config(inventoryItems[static_cast<size_t>(index)], watchVideoToEquip);
            }
        }
        if (auto dummy = m_dummy[static_cast<size_t>(i)].lock(); dummy != nullptr && !dummy->IsDestroyed())
        {
            dummy->SetActive(!inside);
        }
    }
}
