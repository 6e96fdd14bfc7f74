#pragma once

#include "platform/GlRenderer.h"
#include "platform/Renderer.h"
#include "platform/Window.h"

#include <memory>
#include <string>

// One window for a whole test suite, with the OpenGL renderer as the current renderer: a
// process opens its window once, as the runner does. Opened in a suite's set-up (only when a
// display exists) and closed in its tear-down.
class SuiteWindow
{
public:
    SuiteWindow() = delete;

    static void Open(int width, int height, const std::string& title)
    {
        if (!Platform::Window::DisplayAvailable())
        {
            return;
        }
        Platform::WindowOptions options;
        options.width = width;
        options.height = height;
        options.vsync = false;
        options.title = title;
        s_window = Platform::Window::Open(options, s_error);
        if (s_window)
        {
            auto renderer = std::make_unique<Platform::GlRenderer>(&Platform::Window::GetProcAddress);
            s_renderer = renderer.get();
            Platform::Renderer::SetCurrent(std::move(renderer));
        }
    }

    static void Close()
    {
        Platform::Renderer::SetCurrent(nullptr);
        s_renderer = nullptr;
        s_window.reset();
    }

    static Platform::Window* Get() { return s_window.get(); }
    static Platform::GlRenderer* Renderer() { return s_renderer; }
    // Why the window could not be opened.
    static const std::string& Error() { return s_error; }

    // Light that shows every surface in its own colour: no directional light, full ambient.
    static Platform::Lighting Flat()
    {
        Platform::Lighting flat;
        flat.color = glm::vec3(0.0f);
        flat.ambient = glm::vec3(1.0f);
        return flat;
    }

private:
    static inline std::unique_ptr<Platform::Window> s_window;
    static inline Platform::GlRenderer* s_renderer = nullptr;
    static inline std::string s_error;
};
