#pragma once

#include "app/SuiteWindow.h"
#include "game/LevelContentFixture.h"

#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/Renderer.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/Window.h"
#include "platform/ui/Font.h"
#include "platform/ui/ScreenInfo.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

// The game's content in a window of Width x Height pixels, opened once for the suite: each test
// has the fresh data folder and store of LevelContentFixture, the build's packaged assets and
// the UI font, and leaves no screen template behind. Without a display every test skips
// (tests/app/window_test.sh runs the suites under xvfb-run).
template <int Width, int Height>
class LevelWindowFixture : public LevelContentFixture
{
protected:
    static constexpr int WIDTH = Width;
    static constexpr int HEIGHT = Height;

    explicit LevelWindowFixture(std::string folderName) : LevelContentFixture(std::move(folderName)) {}

    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit window test"); }
    static void TearDownTestSuite() { SuiteWindow::Close(); }

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        if (!Platform::Window::DisplayAvailable())
        {
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        Platform::Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Platform::Font::ResetDefault();
        Platform::ScreenInfo::SetPixelSize(WIDTH, HEIGHT);
    }
    void TearDown() override
    {
        LevelContentFixture::TearDown();
        for (const char* path : ZorblitScreenManager::ScreenNames)
        {
            Platform::Templates::Unregister(path);
        }
        Platform::ScreenInfo::ResetForTesting();
        Platform::Font::ResetDefault();
        Platform::Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    // Draws the scene as it stands now (whether or not the loop draws: a scene without a camera
    // is drawn by nobody else) and keeps the frame as <name>.png; null (a failure) without one.
    static std::unique_ptr<Platform::Texture2D> Shot(const std::string& name)
    {
        Platform::Renderer::Current().RenderFrame();
        return SuiteWindow::Shot(name);
    }

    static float Luma(const Platform::Color32& c) { return 0.299f * c.r + 0.587f * c.g + 0.114f * c.b; }
    // The sum of the channels' differences.
    static int Distance(const Platform::Color32& a, const Platform::Color32& b)
    {
        return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
    }
    // Each channel within tolerance of the wanted one.
    static bool Near(const Platform::Color32& pixel, const Platform::Color32& want, int tolerance = 3)
    {
        return std::abs(pixel.r - want.r) <= tolerance && std::abs(pixel.g - want.g) <= tolerance &&
               std::abs(pixel.b - want.b) <= tolerance;
    }
    // A colour as drawn over anything: its own, fully opaque.
    static Platform::Color32 Opaque(const glm::vec4& colour)
    {
        return Platform::Color32::FromColor(glm::vec4(glm::vec3(colour), 1.0f));
    }
    // The pixels of the rectangle [min, max) near the colour.
    static int CountNear(const Platform::Texture2D& image, glm::ivec2 min, glm::ivec2 max, const Platform::Color32& want,
                         int tolerance)
    {
        int count = 0;
        for (int y = std::max(min.y, 0); y < std::min(max.y, image.Height()); ++y)
        {
            for (int x = std::max(min.x, 0); x < std::min(max.x, image.Width()); ++x)
            {
                count += Near(image.GetPixel(x, y), want, tolerance) ? 1 : 0;
            }
        }
        return count;
    }
};
