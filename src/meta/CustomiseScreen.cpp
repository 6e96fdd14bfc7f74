/*
 * Builds the rows of the customise screen from the XP settings and runs its way out. OnStart
 * subscribes to the equip and back events and has BuildRows spawn and fill the rows, then size the
 * list. An equip event refreshes the rows and marks the items as changed, which the back handler
 * reads when it decides whether to send its event. Leaving runs from OnBackButtonPressed through
 * the exit animation to OnExitAnimFinished.
 */
#include "meta/CustomiseScreen.h"

#include "ads/Dispatcher.h"
#include "core/events/GeneralEvents.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/Category.h"
#include "meta/InventoryItemAccessor.h"
#include "meta/XPManager.h"
#include "services/TextManager.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"
#include "ui/UIEvents.h"
#include "ui/UIShapes.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>

void CustomiseScreen::SetParts(const Parts& parts)
{
    m_parts = parts;
}

void CustomiseScreen::OnStart()
{
    XPBarScreen::OnStart();
    HideXPBar(true);
    // Both subscriptions are tied to this object and are taken back in OnDestroy; without that the
    // events would call a destroyed screen.
    UIEvents::ItemEquipped.Subscribe(this, &CustomiseScreen::ItemEquipped);
    Core::Events::GeneralEvents::SystemBackPressed.Subscribe(this, &CustomiseScreen::OnBackButtonPressed);
    BuildRows();
    Core::Utils::SaveDataManager::SetBool(Core::Utils::BucketXP::HAS_SEEN_FTUE, true);
}

void CustomiseScreen::BuildRows()
{
    const Core::XP::XPManager* xp = Core::XP::XPManager::Instance();
    const auto& settings = xp != nullptr ? xp->GetXPSettings() : nullptr;
    // Without settings there are no rows to measure, so the list gets the template's offset as its
    // height.
    if (!settings || !settings->customiseSettings)
    {
        ResizeRectTransform(0.0f, m_parts.scrollviewOffset);
        ResetScrollView();
        return;
    }
    const Platform::GridLayoutGroup* rows = m_parts.horzontalScrollTransform;
    const float rowHeight = rows != nullptr ? rows->CellSize().y + rows->Spacing().y : 0.0f;
    float total = 0.0f;
    for (const auto& entry : *settings->customiseSettings)
    {
        if (entry == nullptr || !entry->customiseCategories || entry->customiseCategories->empty())
        {
            Platform::Log::Warning("CustomiseScreen: a \"customiseSettings\" entry names no category; no row");
            continue;
        }
        const ItemList items = xp->GetAllInventoryItemsForCustomisation(*entry->customiseCategories);
        SpawnCatagory(items, Core::Localisation::TextManager::Get(entry->customiseCategoriesLocalisationName.value_or(std::string())));
        // Counted for each entry that names a category, also when its row turns out to have no
        // cells, since an empty row still takes its place in the grid.
        total += rowHeight;
    }
    // The last row has no spacing after it, so one is taken off. Three rows with a cell height of
    // 300, a spacing of 20 and an offset of 100 give 960 + 100 - 20 = 1040. With no rows and an
    // offset of 10 the sum would be -10, and it is held at 0.
    const float spacing = rows != nullptr ? rows->Spacing().y : 0.0f;
    // Few rows and a small offset give no height below nothing.
    ResizeRectTransform(0.0f, std::max(0.0f, m_parts.scrollviewOffset + total - spacing));
    ResetScrollView();
}

void CustomiseScreen::SpawnCatagory(const ItemList& items, const std::string& title)
{
    Platform::GridLayoutGroup* rows = m_parts.horzontalScrollTransform;
    if (rows == nullptr)
    {
        Platform::Log::Warning("CustomiseScreen: no grid for the rows; no row '" + title + "'");
        return;
    }
    Platform::SceneObject* object = Platform::Templates::Instantiate(m_parts.catagoryGO, rows->Object());
    Category* row = object != nullptr ? object->GetComponent<Category>() : nullptr;
    if (row == nullptr)
    {
        Platform::Log::Error("CustomiseScreen: the row template '" + m_parts.catagoryGO + "' holds no row");
        if (object != nullptr)
        {
            // Removes an instance without a Category, which would otherwise stay in the grid and
            // take up a row's place.
            Platform::SceneObject::Destroy(object);
        }
        return;
    }
    // The row gets the vertical list as well, because a drag that starts on a cell has to be able
    // to scroll the screen.
    row->Config(items, title, m_parts.scrollview);
    m_catagoryCells.emplace_back(row);
}

void CustomiseScreen::ResizeRectTransform(float x, float y)
{
    if (m_parts.horzontalScrollTransform != nullptr)
    {
        Platform::RectTransform::Ensure(*m_parts.horzontalScrollTransform->Object()).SetSizeDelta({x, y});
    }
}

void CustomiseScreen::ResetScrollView()
{
    if (m_parts.scrollview != nullptr)
    {
        m_parts.scrollview->SetVerticalNormalizedPosition(1.0f);
    }
}

void CustomiseScreen::RefreshCategoryList()
{
    for (const auto& held : m_catagoryCells)
    {
        if (Category* row = held.Get())
        {
            row->Refresh();
        }
    }
}

void CustomiseScreen::ItemEquipped(const InventoryItemAccessor& item)
{
    (void)item;
    // The item itself is not looked at: every row is refreshed, whichever one it belongs to.
    m_hasUserChangedItems = true;
    RefreshCategoryList();
    UIShapes::PlayButtonSound(AUDIO_ITEM_EQUIPPED);
}

void CustomiseScreen::OnBackButtonPressed()
{
    // The system key and the button both end up here, and either can come again while the exit
    // animation plays. Without this guard the screen would be popped twice.
    if (m_handledBackPressed)
    {
        return;
    }
    m_handledBackPressed = true;
    UIShapes::PlayButtonSound(AUDIO_BACK);
    if (m_hasUserChangedItems)
    {
        Core::Analytics::Dispatcher::SendEvent(COSMETICS_CHANGED_EVENT, "location", JsonValue("menu"));
    }
    // The animation may finish after the screen is gone, so its callback holds a weak reference
    // and does nothing then.
    Platform::Ref<CustomiseScreen> self(this);
    auto finished = [self] {
        if (CustomiseScreen* screen = self.Get())
        {
            screen->OnExitAnimFinished();
        }
    };
    if (UIAnimator* animator = GetUIAnimator())
    {
        animator->PlayAnimation(ANIM_CUSTOMISESCREENEXIT, finished);
    }
    else
    {
        // With no animator the pop and the close action run inside this call.
        finished();
    }
}

void CustomiseScreen::OnExitAnimFinished()
{
    // The close action may outlive the screen: keep it through the pop.
    const std::function<void()> close = m_closeCallback;
    if (ScreenManager* screens = ScreenManager::Instance())
    {
        screens->PopScreen();
    }
    // Runs after the pop, so the close action finds this screen already taken off and can push
    // another. It also runs when there is no ScreenManager.
    if (close)
    {
        close();
    }
}

void CustomiseScreen::OnDestroy()
{
    XPBarScreen::OnDestroy();
    UIEvents::ItemEquipped.UnsubscribeAll(this);
    Core::Events::GeneralEvents::SystemBackPressed.UnsubscribeAll(this);
}
