#pragma once

#include "platform/GlRenderer.h"
#include "platform/ImageEncoding.h"
#include "platform/Renderer.h"
#include "platform/Texture.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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

    // Writes a picture beside the build as <name>.png, for people to look at; answers the PNG.
    static std::vector<uint8_t> Keep(const Platform::Texture2D& image, const std::string& name)
    {
        const std::vector<uint8_t> png = Platform::ImageEncoding::EncodePng(image);
        std::ofstream(std::string(ZORBLIT_BINARY_DIR) + "/" + name + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        return png;
    }

    // The last frame drawn, read back and kept as <name>.png; null (a test failure) without one.
    static std::unique_ptr<Platform::Texture2D> Shot(const std::string& name)
    {
        std::unique_ptr<Platform::Texture2D> screen = s_renderer != nullptr ? s_renderer->ReadScreen() : nullptr;
        if (s_window)
        {
            s_window->Present();
        }
        if (!screen)
        {
            ADD_FAILURE() << "no screen image";
            return nullptr;
        }
        Keep(*screen, name);
        return screen;
    }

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
