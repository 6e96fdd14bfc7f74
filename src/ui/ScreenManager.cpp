#include "ui/ScreenManager.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "ui/Screen.h"

#include <algorithm>

void ScreenManager::SetRootCanvas(Platform::SceneObject* canvas)
{
    if (canvas == nullptr)
    {
        m_canvas.reset();
        return;
    }
    m_canvas = canvas->weak_from_this();
}

Platform::SceneObject* ScreenManager::GetCanvas() const
{
    std::shared_ptr<Platform::SceneObject> canvas = m_canvas.lock();
    if (!canvas || canvas->IsDestroyed())
    {
        return nullptr;
    }
    return canvas.get();
}

void ScreenManager::Compact()
{
    m_screenStack.erase(std::remove_if(m_screenStack.begin(), m_screenStack.end(),
                                       [](const Platform::Ref<Screen>& screen) { return screen.Get() == nullptr; }),
                        m_screenStack.end());
}

Screen* ScreenManager::GetCurrentScreen() const
{
    for (auto it = m_screenStack.rbegin(); it != m_screenStack.rend(); ++it)
    {
        if (Screen* screen = it->Get())
        {
            return screen;
        }
    }
    return nullptr;
}

int ScreenManager::GetScreenStackCount() const
{
    return static_cast<int>(std::count_if(m_screenStack.begin(), m_screenStack.end(),
                                          [](const Platform::Ref<Screen>& screen) { return screen.Get() != nullptr; }));
}

Screen* ScreenManager::CreateScreen(const std::string& path)
{
    if (!Platform::Templates::Exists(path))
    {
        Platform::Log::Error("No screen template at path " + path);
        return nullptr;
    }
    Platform::SceneObject* object = Platform::Templates::Instantiate(path, GetCanvas());
    if (object == nullptr)
    {
        return nullptr;
    }
    Screen* screen = object->GetComponent<Screen>();
    if (screen == nullptr)
    {
        Platform::Log::Error("The template at path " + path + " holds no screen");
        Platform::Engine::Get().Destroy(object);
        return nullptr;
    }
    return screen;
}

Screen* ScreenManager::PushScreen(const std::string& path, bool pushBehind)
{
    (void)pushBehind;
    Compact();
    Screen* screen = CreateScreen(path);
    if (screen == nullptr)
    {
        return nullptr;
    }
    if (Screen* previous = GetCurrentScreen())
    {
        previous->Object()->SetActive(false);
    }
    m_screenStack.emplace_back(screen);
    return screen;
}

Screen* ScreenManager::ReplaceAllScreens(const std::string& path)
{
    Compact();
    Screen* screen = CreateScreen(path);
    if (screen == nullptr)
    {
        return nullptr;
    }
    for (const Platform::Ref<Screen>& old : m_screenStack)
    {
        if (Screen* oldScreen = old.Get())
        {
            Platform::Engine::Get().Destroy(oldScreen->Object());
        }
    }
    m_screenStack.clear();
    m_screenStack.emplace_back(screen);
    return screen;
}
