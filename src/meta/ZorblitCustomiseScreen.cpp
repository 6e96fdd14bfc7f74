/*
 * Builds the ball skin screen: shop products become cell data, each entry becomes a cell in the
 * grid, and the top section shows one chosen skin with its unlock panel. A pressed cell and the
 * unlock panel both report back through Refresh, which updates the cells first and the top section
 * after them. While the screen lives, it also switches the main camera to orthographic and the
 * root canvas to camera space. The old settings are kept in members and put back on destruction.
 */
#include "meta/ZorblitCustomiseScreen.h"

#include "game/GameEvents.h"
#include "meta/CustomiseScreen3DModel.h"
#include "meta/InventoryItemAccessor.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/ProductExtensions.h"
#include "meta/ProductManager.h"
#include "meta/UnlockRequirement.h"
#include "meta/ZorblitThemeUtils.h"
#include "meta/objects/InventoryItem.h"
#include "meta/objects/Product.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenPoint.h"
#include "services/AudioClips.h"
#include "services/AudioManager.h"
#include "ui/ScreenManager.h"
#include "ui/ScrollViewHelpers.h"
#include "ui/ZorblitScreenManager.h"

#include <algorithm>
#include <cmath>

void ZorblitCustomiseScreen::SetParts(const Parts& parts)
{
    m_parts = parts;
}

// Makes one entry for each ball item a product grants, so a product with two ball codes gives two
// cells that share it. Items of other categories are passed over silently, while a code unknown to
// the inventory is logged.
std::vector<std::shared_ptr<ZorblitCustomiseScreen::CellData>> ZorblitCustomiseScreen::GetData()
{
    ProductManager::ProductList products = ProductManager::Instance()->GetAllShopProducts(ZorblitThemeUtils::BALL_CATEGORY_ID, false);
    // The stable sort keeps the shop's sequence among products with equal order values.
    std::stable_sort(products.begin(), products.end(),
                     [](const auto& a, const auto& b) { return a->order < b->order; });
    InventoryItemManager* inventory = InventoryItemManager::Instance();
    InventoryItemThemeManager* themes = InventoryItemThemeManager::Instance();
    std::vector<std::shared_ptr<CellData>> data;
    for (const auto& product : products)
    {
        for (const std::string& code : ProductExtensions::GetInventoryItemCodes(*product))
        {
            const auto item = inventory->GetInventoryItem(code);
            if (item == nullptr)
            {
                Platform::Log::Warning("ZorblitCustomiseScreen: the product '" + product->code.value_or("") +
                                       "' grants '" + code + "', which is no catalogue item; no cell");
                continue;
            }
            const InventoryItemAccessor* descriptor = themes != nullptr ? themes->GetItemInformation(item) : nullptr;
            if (descriptor == nullptr || descriptor->category != ZorblitThemeUtils::BALL_CATEGORY_ID)
            {
                continue;
            }
            data.push_back(std::make_shared<CellData>(CellData{product, descriptor}));
        }
    }
    return data;
}

// Rounds up so a part-filled row counts: 10 cells in 3 columns give 4 rows. A column count below 1
// is taken as 1, which avoids dividing by zero, and no cells give 0 rows.
int ZorblitCustomiseScreen::GridRows(int cells, int columns)
{
    const int perRow = std::max(1, columns);
    return static_cast<int>(std::ceil(static_cast<float>(std::max(0, cells)) / static_cast<float>(perRow)));
}

// Returns how far the content exceeds the parent, with one extra cell height of room. For 4 rows
// of height 200, spacing 20 and a parent of 600: 200 * 5 + 20 * 3 - 600 = 460. Content that fits
// gives 0.
float ZorblitCustomiseScreen::GridHeight(int rows, float cellHeight, float spacing, float parentHeight)
{
    const float rowsF = static_cast<float>(rows);
    return std::max(0.0f, cellHeight * (rowsF + 1.0f) + spacing * (rowsF - 1.0f) - parentHeight);
}

void ZorblitCustomiseScreen::OnStart()
{
    Screen::OnStart();
    m_cellData.clear();
    m_cells.clear();
    if (ScrollViewHelpers* scroll = m_parts.scrollViewHelpers)
    {
        // The callback holds a reference that is checked on use, not a bare this, because it may
        // run after the screen is gone.
        Platform::Ref<ZorblitCustomiseScreen> self(this);
        scroll->Config(
            [self]
            {
                if (ZorblitCustomiseScreen* screen = self.Get())
                {
                    screen->ScrollFinished();
                }
            },
            1.0f);
    }
    m_cellData = GetData();
    CreateGrid();
    // Needs the finished grid: passing null makes it search the cells for the equipped skin.
    ConfigTopSection(nullptr);
    TakeOverCameraAndCanvas();
}

void ZorblitCustomiseScreen::CreateGrid()
{
    Platform::GridLayoutGroup* grid = m_parts.grid;
    if (grid == nullptr)
    {
        Platform::Log::Warning("ZorblitCustomiseScreen: no grid; no cells");
        return;
    }
    Platform::Ref<ZorblitCustomiseScreen> self(this);
    auto refresh = [self](const std::shared_ptr<CellData>& data)
    {
        if (ZorblitCustomiseScreen* screen = self.Get())
        {
            screen->Refresh(data);
        }
    };
    for (const std::shared_ptr<CellData>& data : m_cellData)
    {
        Platform::SceneObject* object = Platform::Templates::Instantiate(m_parts.customiseCell, grid->Object());
        ZorblitCustomiseCell* cell = object != nullptr ? object->GetComponent<ZorblitCustomiseCell>() : nullptr;
        // All cells come from the same template, so one failure ends the whole build instead of
        // repeating the error for each skin. The stray object is destroyed so that it does not
        // take a place in the grid.
        if (cell == nullptr)
        {
            Platform::Log::Error("ZorblitCustomiseScreen: the cell template '" + m_parts.customiseCell + "' holds no cell");
            if (object != nullptr)
            {
                Platform::SceneObject::Destroy(object);
            }
            return;
        }
        cell->SetPressedCallback(refresh);
        cell->SetCellData(data);
        // The visuals depend on the state, and the state on the data set just above.
        cell->ConfigState();
        cell->ConfigVisuals();
        m_cells.emplace_back(cell);
    }
    // Counts the cells really made. Only the height is changed below; the width stays as the
    // template has it.
    const int rows = GridRows(static_cast<int>(m_cells.size()), grid->ConstraintCount());
    Platform::RectTransform& rect = Platform::RectTransform::Ensure(*grid->Object());
    const Platform::RectTransform* parent = rect.ParentRect();
    const float parentHeight = parent != nullptr ? parent->Height() : 0.0f;
    rect.SetSizeDelta({rect.SizeDelta().x, GridHeight(rows, grid->CellSize().y, grid->Spacing().y, parentHeight)});
}

// Updates all cells and not just the pressed one, because equipping a skin also takes the equipped
// mark from another cell.
void ZorblitCustomiseScreen::Refresh(const std::shared_ptr<CellData>& data)
{
    for (const auto& held : m_cells)
    {
        if (ZorblitCustomiseCell* cell = held.Get())
        {
            cell->ConfigState();
            cell->ConfigVisuals();
        }
    }
    ConfigTopSection(data);
}

// With data, shows that skin and leaves the list where it is. With null, shows the equipped skin
// and scrolls to it; if no cell is equipped, the top section stays unchanged.
void ZorblitCustomiseScreen::ConfigTopSection(const std::shared_ptr<CellData>& data)
{
    std::shared_ptr<CellData> shown = data;
    int equippedIndex = -1;
    if (shown == nullptr)
    {
        for (size_t i = 0; i < m_cells.size(); ++i)
        {
            ZorblitCustomiseCell* cell = m_cells[i].Get();
            if (cell != nullptr && cell->GetCellState() == ZorblitCustomiseCell::CellState::EQUIPPED)
            {
                shown = cell->GetCellData();
                // The scroll helper counts by sibling index, so the position comes from the scene
                // object and not from the loop index.
                equippedIndex = cell->Object()->SiblingIndex();
                break;
            }
        }
        if (shown == nullptr)
        {
            return;
        }
    }
    if (m_parts.model != nullptr)
    {
        m_parts.model->Config(shown->itemAccessor);
    }
    if (m_parts.unlockRequirement != nullptr)
    {
        Platform::Ref<ZorblitCustomiseScreen> self(this);
        // A change in the panel comes back through Refresh into this method, which then configures
        // the panel again with the reported skin.
        m_parts.unlockRequirement->Config(shown,
                                          [self](const std::shared_ptr<CellData>& changed)
                                          {
                                              if (ZorblitCustomiseScreen* screen = self.Get())
                                              {
                                                  screen->Refresh(changed);
                                              }
                                          });
    }
    // The index is still -1 when the caller passed data, so pressing a cell does not move the list
    // under the player's finger.
    if (equippedIndex >= 0)
    {
        // Jumps to the start first, so the scroll that follows runs from the top down to the
        // equipped cell.
        SnapToTop();
        if (m_parts.scrollViewHelpers != nullptr)
        {
            m_parts.scrollViewHelpers->ScrollToSiblingIndex(equippedIndex, static_cast<int>(m_cells.size()), 1.0f);
        }
    }
}

void ZorblitCustomiseScreen::SnapToTop()
{
    if (m_parts.scrollViewHelpers != nullptr)
    {
        m_parts.scrollViewHelpers->SnapToSiblingIndex(0, static_cast<int>(m_cells.size()), 1.0f);
    }
}

// Camera and canvas are not restored here but in OnDestroy, which covers other ways of closing the
// screen too.
void ZorblitCustomiseScreen::OnBackButtonPressed()
{
    ZorblitScreenManager::PopScreen();
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->Play(Core::Audio::AudioClips::BUTTON_NEGATIVE(), 2, 0, true, false, {}, nullptr);
    }
}

// Saves each setting before changing it. A second call without a restore in between would record
// this screen's own values as the originals.
void ZorblitCustomiseScreen::TakeOverCameraAndCanvas()
{
    Platform::Camera* camera = Platform::Camera::Main();
    ScreenManager* screens = ScreenManager::Instance();
    Platform::SceneObject* root = screens != nullptr ? screens->GetCanvas() : nullptr;
    // The screens stand in a canvas nested in the root one, which decides how everything draws.
    Platform::Canvas* canvas = root != nullptr ? Platform::ScreenPoint::RootCanvasOf(*root) : nullptr;
    m_tookOver = true;
    m_camera = camera;
    m_canvas = canvas;
    if (camera != nullptr)
    {
        m_originalCameraType = camera->Orthographic();
        camera->SetOrthographic(true);
    }
    if (canvas != nullptr)
    {
        m_originalRenderMode = canvas->GetRenderMode();
        m_originalWorldCamera = canvas->WorldCamera();
        m_originalPlaneDistance = canvas->PlaneDistance();
        canvas->SetRenderMode(Platform::Canvas::RenderMode::ScreenSpaceCamera);
        // Without a main camera the canvas keeps the world camera it had.
        if (camera != nullptr)
        {
            canvas->SetWorldCamera(camera);
        }
        canvas->SetPlaneDistance(PREVIEW_PLANE_DISTANCE);
    }
}

// Works on the camera and canvas remembered at takeover, since the main camera may be another one
// by now. The flag makes a repeated call, or one without a takeover, do nothing.
void ZorblitCustomiseScreen::RestoreCameraAndCanvas()
{
    if (!m_tookOver)
    {
        return;
    }
    m_tookOver = false;
    if (Platform::Camera* camera = m_camera.Get())
    {
        camera->SetOrthographic(m_originalCameraType);
    }
    if (Platform::Canvas* canvas = m_canvas.Get())
    {
        canvas->SetRenderMode(m_originalRenderMode);
        canvas->SetWorldCamera(m_originalWorldCamera.Get());
        canvas->SetPlaneDistance(m_originalPlaneDistance);
    }
}

void ZorblitCustomiseScreen::OnDestroy()
{
    Screen::OnDestroy();
    // Goes out before the restore, so a listener that runs during the send still finds the camera
    // and canvas as this screen set them.
    GameEvents::SendCustomiseScreenClosed();
    RestoreCameraAndCanvas();
}
