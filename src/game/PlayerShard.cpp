#include "game/PlayerShard.h"

#include "game/ZorblitGameSettingsManager.h"
#include "game/palette/ColourLocation.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "game/settings/ZorblitGameSettings.h"

#include "platform/MeshRenderer.h"
#include "platform/SceneObject.h"

#include <functional>

namespace
{

void ForEachRenderer(Platform::SceneObject& object, const std::function<void(Platform::MeshRenderer&)>& visit)
{
    for (Platform::MeshRenderer* renderer : object.GetComponents<Platform::MeshRenderer>())
    {
        visit(*renderer);
    }
    for (Platform::SceneObject* child : object.Children())
    {
        if (!child->IsDestroyed())
        {
            ForEachRenderer(*child, visit);
        }
    }
}

} // namespace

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
    ForEachRenderer(*Object(), [&](Platform::MeshRenderer& renderer) { renderer.GetMaterial().SetColor(colour); });
}
