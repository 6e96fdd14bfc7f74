#include "ui/ZorblitScreenManager.h"

#include "ui/Screen.h"
#include "ui/ScreenManager.h"

std::string ZorblitScreenManager::GetScreenName(Screen screen)
{
    int index = static_cast<int>(screen);
    if (index < 0 || index >= static_cast<int>(ScreenNames.size()))
    {
        return {};
    }
    return ScreenNames[static_cast<size_t>(index)];
}

::Screen* ZorblitScreenManager::PushScreen(Screen screen, bool pushBehind)
{
    ScreenManager* manager = ScreenManager::Instance();
    std::string path = GetScreenName(screen);
    if (manager == nullptr || path.empty())
    {
        return nullptr;
    }
    return manager->PushScreen(path, pushBehind);
}

::Screen* ZorblitScreenManager::ReplaceAllScreens(Screen screen)
{
    ScreenManager* manager = ScreenManager::Instance();
    std::string path = GetScreenName(screen);
    if (manager == nullptr || path.empty())
    {
        return nullptr;
    }
    return manager->ReplaceAllScreens(path);
}
