#pragma once

#include "core/BaseBehaviour.h"
#include "game/palette/ColourLocation.h"
#include "game/palette/RecolourSubscription.h"

#include "platform/Component.h"
#include "platform/MeshRenderer.h"

#include <string>
#include <vector>

namespace Platform
{
class SceneObject;
}

// Paints a mesh renderer in the current level's palette: each entry sets one colour property of
// the material to the colour of one location. It paints once when it starts and again on every
// restart and game over. While no palette is loaded each location shows its back-up colour.
class ColourController : public Core::BaseBehaviour
{
public:
    struct ColourData
    {
        // Name of a colour property of the material (Platform::Material::COLOR, TOP_COLOR, ...).
        std::string m_shaderProp;
        ColourLocation m_location = ColourLocation::BACKGROUND;
    };

    ColourController() = default;
    explicit ColourController(std::vector<ColourData> colourData, Platform::MeshRenderer* mesh = nullptr);

    // A controller on object with the side colour of a location on Material::COLOR and its top
    // colour on Material::TOP_COLOR (the usual set-up of a ring segment or of the pole).
    static ColourController* AddSideAndTop(Platform::SceneObject& object, ColourLocation side, ColourLocation top);
    // The breakable (SMASHABLE) or solid (SOLID) side and top of a ring segment.
    static ColourController* AddForRingSegment(Platform::SceneObject& segment, bool breakable);

    // Applies the current level's colours.
    virtual void TryChangeColour();

    // Designer values.
    void SetColourData(std::vector<ColourData> colourData) { m_colourData = std::move(colourData); }
    const std::vector<ColourData>& GetColourData() const { return m_colourData; }
    // The renderer to paint; empty means the component's own.
    void SetMesh(Platform::MeshRenderer* mesh) { m_mesh = mesh; }
    Platform::MeshRenderer* GetMesh() const { return m_mesh.Get(); }

    void OnStart() override;
    void OnDestroy() override;

protected:
    std::vector<ColourData> m_colourData;
    Platform::Ref<Platform::MeshRenderer> m_mesh;

private:
    RecolourSubscription m_recolour;
};
