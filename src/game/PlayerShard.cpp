/*
 * Recolours a ball piece once, as it is created, so a setting or palette that changes later does
 * not reach pieces already made.
 */
#include "game/PlayerShard.h"

#include "game/ZorblitGameSettingsManager.h"
#include "game/palette/ColourLocation.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "game/settings/ZorblitGameSettings.h"

#include "platform/MeshRenderer.h"
#include "platform/SceneObject.h"

void PlayerShard::OnCreate()
{
    Component::OnCreate();
    if (!ZorblitGameSettingsManager::GetCurrentGameplaySettings().ballSameColorAsSmashable || Object() == nullptr)
    {
        return;
    }
    glm::vec4 colour{1.0f};
    // Without a palette the pieces keep the colours they have.
    if (!ZorblitPaletteManager::TryGetCurrentColour(ColourLocation::SMASHABLE_SIDE, colour))
    {
        return;
    }
    // Reached only after a successful lookup, so the white that colour starts with is not painted
    // on by a failed one.
    Platform::ForEachMeshRenderer(*Object(),
                                  [&](Platform::MeshRenderer& renderer) { renderer.GetMaterial().SetColor(colour); });
}
