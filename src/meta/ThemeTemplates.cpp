/*
 * Turns the packaged ball skin table into the accessors the item-theme manager works with.
 * RegisterThemeTemplates ties the manager's template name to a lambda that adds the manager
 * component and gives it the list from PackagedDescriptors. The table is read inside that lambda,
 * so each run makes a new set of accessors.
 */
#include "meta/ThemeTemplates.h"

#include "game/BallSkinTable.h"
#include "meta/BallThemeAccessor.h"

#include "platform/SceneObject.h"
#include "platform/Templates.h"

#include <memory>

InventoryItemThemeManager::AccessorList ThemeTemplates::PackagedDescriptors()
{
    const BallSkinTable::Table& table = BallSkinTable::Packaged();
    InventoryItemThemeManager::AccessorList list;
    list.reserve(table.skins.size());
    for (const BallSkinTable::Skin& skin : table.skins)
    {
        auto ball = std::make_shared<BallThemeAccessor>();
        ball->clientID = skin.clientID;
        // The category comes from the table, not the skin, so the accessors built here share it.
        ball->category = table.category;
        ball->localisationKey = skin.localisationKey;
        ball->categoryLocalisationKey = table.categoryLocalisationKey;
        ball->description = skin.description;
        ball->displayImage = skin.displayImage;
        ball->isDefault = skin.isDefault;
        ball->m_ball = skin.ballTemplate;
        ball->m_customiseScreenScale = skin.previewScale;
        ball->m_customiseRotationSpeed = skin.previewSpinSpeed;
        ball->m_rotationVector = skin.previewSpinAxis;
        // The sign alone decides: 1 or 5 turns clockwise, while 0 and negative values turn
        // anticlockwise.
        ball->m_directionOfRotation = skin.previewSpinDirection > 0
                                          ? BallThemeAccessor::CustomiseScreenRotationDirection::CLOCKWISE
                                          : BallThemeAccessor::CustomiseScreenRotationDirection::ANTICLOCKWISE;
        list.push_back(std::move(ball));
    }
    return list;
}

void RegisterThemeTemplates()
{
    Platform::Templates::Register(InventoryItemThemeManager::PREFAB_NAME, [](Platform::SceneObject& root) {
        root.AddComponent<InventoryItemThemeManager>()->SetItemsList(ThemeTemplates::PackagedDescriptors());
    });
}
