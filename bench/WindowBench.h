#pragma once
// A benchmark's window with the OpenGL renderer, shared by the window benchmarks.

#include "platform/Engine.h"
#include "platform/GlRenderer.h"
#include "platform/Renderer.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

// A window with the OpenGL renderer for one benchmark; Frame() runs one frame of the loop and
// waits until it is drawn and shown.
class WindowBench
{
public:
    explicit WindowBench(benchmark::State& state, Platform::WindowOptions options)
    {
        options.vsync = false;
        std::string error;
        m_window = Platform::Window::Open(options, error);
        if (!m_window)
        {
            state.SkipWithError(error.c_str());
            return;
        }
        auto owned = std::make_unique<Platform::GlRenderer>(&Platform::Window::GetProcAddress);
        m_renderer = owned.get();
        Platform::Renderer::SetCurrent(std::move(owned));
        Platform::Engine::Get().Reset();
    }
    ~WindowBench()
    {
        Platform::Engine::Get().Reset();
        Platform::Renderer::SetCurrent(nullptr);
    }
    WindowBench(const WindowBench&) = delete;
    WindowBench& operator=(const WindowBench&) = delete;

    bool Open() const { return m_renderer != nullptr; }
    Platform::GlRenderer& Gl() { return *m_renderer; }

    void Frame()
    {
        m_window->PumpEvents();
        Platform::Engine::Get().Step(1.0 / 60.0);
        m_renderer->Finish();
        m_window->Present();
    }

    // Seconds of wall time a frame takes: the software renderer draws on threads of its own.
    double TimedFrame()
    {
        const auto start = std::chrono::steady_clock::now();
        Frame();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    std::unique_ptr<Platform::Window> m_window;
    Platform::GlRenderer* m_renderer = nullptr;
};
