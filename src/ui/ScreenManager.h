#pragma once

#include "core/MonoSingleton.h"

#include <memory>
#include <string>
#include <vector>

class Screen;

namespace Platform
{
class SceneObject;
}

// The stack of full-screen views under the root canvas; the top is the current screen.
//
// Screens are created from packaged templates as the last child of the root canvas. The paired
// outro and intro animations are not played yet: a covered screen is deactivated at once and
// the screens taken off the stack are destroyed at once.
class ScreenManager : public Core::MonoSingleton<ScreenManager>
{
public:
    // The root canvas under which every later screen (and every popup) is created.
    void SetRootCanvas(Platform::SceneObject* canvas);
    // The root canvas, or null when none is set or it was destroyed.
    Platform::SceneObject* GetCanvas() const;

    // The top of the stack, or null when the stack is empty.
    Screen* GetCurrentScreen() const;
    int GetScreenStackCount() const;

    // Creates the screen of the template at path and puts it on top; null (stack unchanged)
    // when the path names no screen template. pushBehind is not honoured yet: the new screen
    // is always drawn on top.
    Screen* PushScreen(const std::string& path, bool pushBehind);
    // Replaces the whole stack by the screen of the template at path (on an empty stack it
    // becomes the only screen); null (stack unchanged) when the path names no screen template.
    Screen* ReplaceAllScreens(const std::string& path);

protected:
    void Init() override {}

private:
    Screen* CreateScreen(const std::string& path);
    // Drops entries whose screens were destroyed by someone else (a scene change).
    void Compact();

    std::weak_ptr<Platform::SceneObject> m_canvas;
    std::vector<Platform::Ref<Screen>> m_screenStack;
};
