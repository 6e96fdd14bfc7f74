/*
 * Fills a debug page with two buttons whose actions are static functions that work on singletons
 * rather than on the page. Each action returns without doing anything when a singleton it asks for
 * is absent. Unlocking the items first can leave the XP button without effect, since
 * XPManager::GiveXP refuses once all reward items are unlocked, unless giveXpForever is set.
 */
#include "meta/XPDebugPage.h"

#include "meta/InventoryItemAccessor.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/MutationHistoryManager.h"
#include "meta/XPManager.h"
#include "meta/objects/InventoryItem.h"

namespace Core::XP
{

void XPDebugPage::AddFunctionButtonsToList()
{
    m_debugButtons.emplace_back("Unlock All Items", &XPDebugPage::UnlockAllItems, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f),
                                TEXT_COLOUR);
    m_debugButtons.emplace_back("Give 100 XP", &XPDebugPage::GiveXP, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f), TEXT_COLOUR);
}

void XPDebugPage::UnlockAllItems()
{
    InventoryItemThemeManager* themes = InventoryItemThemeManager::Instance();
    InventoryItemManager* items = InventoryItemManager::Instance();
    MutationHistoryManager* changes = MutationHistoryManager::Instance();
    if (themes == nullptr || items == nullptr || changes == nullptr)
    {
        return;
    }
    // A copy: a grant may make the theme manager refresh its list.
    const InventoryItemThemeManager::AccessorList accessors = themes->GetAllAccessors();
    for (const auto& accessor : accessors)
    {
        if (accessor == nullptr)
        {
            continue;
        }
        // Accessors carry a client id while the change log takes the item's code, so the catalogue
        // translates one into the other.
        if (const auto item = items->GetInventoryItemWithClientID(accessor->clientID))
        {
            changes->DoInventoryTransaction(item->code.value_or(""), 1);
        }
    }
}

void XPDebugPage::GiveXP()
{
    if (XPManager* xp = XPManager::Instance())
    {
        xp->GiveXP(XP_GRANT);
    }
}

} // namespace Core::XP
