#pragma once

#include "meta/ZorblitCustomiseCell.h"
#include "platform/Component.h"
#include "platform/ui/Canvas.h"
#include "ui/Screen.h"

#include <memory>
#include <vector>

namespace Platform
{
class Camera;
class GridLayoutGroup;
class SceneObject;
}
class CustomiseScreen3DModel;
class ScrollViewHelpers;
class UnlockRequirement;

// The ball skin screen: a grid with one cell per ball skin the shop sells, and above it the
// selected skin's spinning preview and its unlock panel (UnlockRequirement).
//
// Opening (at its first frame): the active "balls" shop products in ascending order (equal
// orders keep the catalogue's order), and for each the catalogue items it grants in order
// whose descriptor is in "balls", give the cells; a code naming no catalogue item or a
// descriptor of another category gives none (logged). The equipped skin is shown and the grid
// is at its top. While the screen lives the root canvas draws through the main camera, made
// orthographic, so the preview ball shows inside the UI; both are put back as they were when
// the screen is destroyed (popped or replaced).
//
// Pressing a cell equips it when owned and shows it above; a locked one is marked. The back
// button pops the screen; the system back key is left alone. Main thread only.
class ZorblitCustomiseScreen : public Screen
{
public:
    using CellData = ZorblitCustomiseCell::CellData;

    static constexpr const char* CELL_PREFAB = "Prefabs/Widgets/CustomiseCell";
    // Where the canvas stands in front of the camera while the screen lives: nearer than the
    // game's tower, so the screen hides it and the preview between them shows.
    static constexpr float PREVIEW_PLANE_DISTANCE = 1.0f;

    // The template's parts.
    struct Parts
    {
        CustomiseScreen3DModel* model = nullptr;
        // Path of the cell template (a ZorblitCustomiseCell).
        std::string customiseCell = CELL_PREFAB;
        Platform::GridLayoutGroup* grid = nullptr;
        ScrollViewHelpers* scrollViewHelpers = nullptr;
        UnlockRequirement* unlockRequirement = nullptr;
    };
    void SetParts(const Parts& parts);

    // Registers the screen's template at "Prefabs/Screens/CustomiseScreen" and its cell's.
    static void RegisterTemplates();

    // The skins in grid order (see above).
    static std::vector<std::shared_ptr<CellData>> GetData();
    // Rows of a grid of that many cells: a column count below 1 counts as 1.
    static int GridRows(int cells, int columns);
    // The grid's height beyond its parent's: cell height × (rows + 1) + spacing × (rows − 1)
    // − the parent's height, never below 0.
    static float GridHeight(int rows, float cellHeight, float spacing, float parentHeight);

    void Refresh(const std::shared_ptr<CellData>& data);
    void ConfigTopSection(const std::shared_ptr<CellData>& data);
    void SnapToTop();
    void ScrollFinished() {}
    void OnBackButtonPressed();

    const std::vector<Platform::Ref<ZorblitCustomiseCell>>& GetCells() const { return m_cells; }
    const std::vector<std::shared_ptr<CellData>>& GetCellData() const { return m_cellData; }
    const Parts& GetParts() const { return m_parts; }

    void OnStart() override;
    void OnDestroy() override;
    std::shared_ptr<Platform::Component> Clone() const override { return nullptr; }

private:
    void CreateGrid();
    void TakeOverCameraAndCanvas();
    void RestoreCameraAndCanvas();

    Parts m_parts;
    std::vector<Platform::Ref<ZorblitCustomiseCell>> m_cells;
    std::vector<std::shared_ptr<CellData>> m_cellData;

    bool m_tookOver = false;
    Platform::Ref<Platform::Camera> m_camera;
    Platform::Ref<Platform::Canvas> m_canvas;
    bool m_originalCameraType = false;
    Platform::Canvas::RenderMode m_originalRenderMode = Platform::Canvas::RenderMode::ScreenSpaceOverlay;
    Platform::Ref<Platform::Camera> m_originalWorldCamera;
    float m_originalPlaneDistance = Platform::Canvas::DEFAULT_PLANE_DISTANCE;
};
