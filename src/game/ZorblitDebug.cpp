/*
 * Registers a menu template whose builder attaches ZorblitDebug to the root before BuildMenu fills
 * it, and adds the game's own page.
 */
#include "game/ZorblitDebug.h"

#include "game/ZorblitDebugPage.h"

#include "platform/Templates.h"

void ZorblitDebug::RegisterTemplates()
{
    ZembraDebugMenu::RegisterTemplates();
    Platform::Templates::Register(PREFAB_NAME, [](Platform::SceneObject& root) {
        ZembraDebugMenu::BuildMenu(root, *root.AddComponent<ZorblitDebug>());
    });
}

void ZorblitDebug::AddProjectPages()
{
    AddPage("Zorblit", &BuildPage<ZorblitDebugPage>);
}
