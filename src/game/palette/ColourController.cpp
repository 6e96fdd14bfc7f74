/*
 * Paints one mesh renderer from a list of shader property and location pairs, looking each colour
 * up through the palette manager. The static helpers build that list for the two-colour case.
 * Starting paints once and then subscribes, and destruction drops the subscription before the base
 * class cleans up.
 */
#include "game/palette/ColourController.h"

#include "game/palette/ZorblitPaletteManager.h"

#include "platform/MeshRenderer.h"
#include "platform/SceneObject.h"

#include <utility>

ColourController::ColourController(std::vector<ColourData> colourData, Platform::MeshRenderer* mesh)
    : m_colourData(std::move(colourData)), m_mesh(mesh)
{
}

ColourController* ColourController::AddSideAndTop(Platform::SceneObject& object, ColourLocation side,
                                                  ColourLocation top)
{
    return object.AddComponent<ColourController>(std::vector<ColourData>{
        {Platform::Material::COLOR, side},
        {Platform::Material::TOP_COLOR, top},
    });
}

ColourController* ColourController::AddForRingSegment(Platform::SceneObject& segment, bool breakable)
{
    return breakable ? AddSideAndTop(segment, ColourLocation::SMASHABLE_SIDE, ColourLocation::SMASHABLE_TOP)
                     : AddSideAndTop(segment, ColourLocation::SOLID_SIDE, ColourLocation::SOLID_TOP);
}

void ColourController::TryChangeColour()
{
    if (!m_mesh)
    {
        // The renderer found here is kept, so later repaints skip the component search.
        m_mesh = GetComponent<Platform::MeshRenderer>();
    }
    Platform::MeshRenderer* mesh = m_mesh.Get();
    if (mesh == nullptr)
    {
        return;
    }
    for (const ColourData& entry : m_colourData)
    {
        ZorblitPaletteManager::TryColourRenderer(*mesh, entry.m_location, entry.m_shaderProp);
    }
}

void ColourController::OnStart()
{
    BaseBehaviour::OnStart();
    TryChangeColour();
    // The call is virtual, so a derived class repaints its own targets without overriding OnStart.
    m_recolour.Start(this, [this] { TryChangeColour(); });
}

void ColourController::OnDestroy()
{
    m_recolour.Stop();
    BaseBehaviour::OnDestroy();
}
