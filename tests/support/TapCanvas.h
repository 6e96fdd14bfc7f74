#pragma once

// A portrait screen of 540 x 960 pixels with the screen manager's root canvas at one unit a
// pixel, the packaged font and texts, and taps on UI elements through the loop's pointer input.
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"
#include "services/TextManager.h"
#include "ui/ScreenManager.h"

#include <glm/glm.hpp>

namespace TestSupport
{

struct TapCanvas
{
    static constexpr int WIDTH = 540;
    static constexpr int HEIGHT = 960;
    static constexpr double FRAME = 1.0 / 60.0;

    // After the engine was reset.
    static Platform::SceneObject* Install()
    {
        Platform::Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Platform::Font::ResetDefault();
        Platform::ScreenInfo::ResetForTesting();
        Platform::ScreenInfo::SetPixelSize(WIDTH, HEIGHT);
        Platform::EventSystem::ResetForTesting();
        Core::Localisation::TextManager::Initialize();
        Platform::SceneObject* canvas = Platform::SceneObject::Create("Canvas");
        canvas->AddComponent<Platform::Canvas>();
        ScreenManager::Instance()->SetRootCanvas(canvas);
        return canvas;
    }
    static void Uninstall()
    {
        Platform::ScreenInfo::ResetForTesting();
        Platform::EventSystem::ResetForTesting();
        Platform::Font::ResetDefault();
        Platform::Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    static glm::vec2 CentreOf(const Platform::SceneObject& object)
    {
        Platform::Canvas::UpdateAll();
        const auto corners = object.GetComponent<Platform::RectTransform>()->WorldCorners();
        return {(corners[0].x + corners[2].x) / 2.0f, (corners[0].y + corners[2].y) / 2.0f};
    }

    // Press and lift on the element's centre, a frame each.
    static void Tap(const Platform::SceneObject& object)
    {
        const glm::vec2 at = CentreOf(object);
        Platform::Input::QueuePointer({Platform::PointerPhase::Down, 0, at.x, at.y});
        Platform::Engine::Get().Step(FRAME);
        Platform::Input::QueuePointer({Platform::PointerPhase::Up, 0, at.x, at.y});
        Platform::Engine::Get().Step(FRAME);
    }

    // The first live object of that name under root, or null.
    static Platform::SceneObject* Find(Platform::SceneObject& root, const std::string& name)
    {
        if (root.Name() == name)
        {
            return &root;
        }
        for (Platform::SceneObject* child : root.Children())
        {
            if (Platform::SceneObject* found = Find(*child, name))
            {
                return found;
            }
        }
        return nullptr;
    }
};

} // namespace TestSupport
