#pragma once

#include "support/KernelFixture.h"

#include "platform/Assets.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"
#include "platform/ui/UIDrawList.h"

#include <string>

// A screen of 720 x 1280 pixels, the packaged font, and helpers to build a canvas and drive
// it with pointer events through the loop's input.
class UIFixture : public KernelFixture
{
protected:
    static constexpr int WIDTH = 720;
    static constexpr int HEIGHT = 1280;

    void SetUp() override
    {
        KernelFixture::SetUp();
        Platform::Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Platform::Font::ResetDefault();
        Platform::ScreenInfo::ResetForTesting();
        Platform::ScreenInfo::SetPixelSize(WIDTH, HEIGHT);
        Platform::EventSystem::ResetForTesting();
    }
    void TearDown() override
    {
        KernelFixture::TearDown();
        Platform::ScreenInfo::ResetForTesting();
        Platform::EventSystem::ResetForTesting();
        Platform::Font::ResetDefault();
        Platform::Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    // A root canvas of scale 1 (one unit a pixel) unless a scaler is asked for.
    static Platform::Canvas* MakeCanvas(const std::string& name = "Canvas", bool scaler = false)
    {
        Platform::SceneObject* object = Platform::SceneObject::Create(name);
        auto* canvas = object->AddComponent<Platform::Canvas>();
        if (scaler)
        {
            object->AddComponent<Platform::CanvasScaler>();
        }
        return canvas;
    }

    // An element under parent at (x, y) from the parent's lower-left corner, w x h big.
    static Platform::RectTransform* Element(const std::string& name, Platform::SceneObject* parent, float x, float y, float w,
                                            float h)
    {
        Platform::RectTransform* rect = Platform::RectTransform::Create(name, parent);
        rect->SetAnchors(glm::vec2(0.0f), glm::vec2(0.0f));
        rect->SetPivot(glm::vec2(0.0f));
        rect->SetSizeDelta({w, h});
        rect->SetAnchoredPosition({x, y});
        return rect;
    }

    template <class T, class... Args>
    static T* With(Platform::RectTransform* rect, Args&&... args)
    {
        return rect->Object()->AddComponent<T>(std::forward<Args>(args)...);
    }

    static void Pointer(Platform::PointerPhase phase, float x, float y)
    {
        Platform::Input::QueuePointer({phase, 0, x, y});
    }

    // Press and lift at one point, in one frame each.
    void Tap(float x, float y)
    {
        Pointer(Platform::PointerPhase::Down, x, y);
        Frames(1);
        Pointer(Platform::PointerPhase::Up, x, y);
        Frames(1);
    }

    static void ExpectRect(const Platform::UIRect& actual, const Platform::UIRect& expected, const std::string& what)
    {
        EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
        EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
        EXPECT_NEAR(actual.width, expected.width, 1e-3f) << what;
        EXPECT_NEAR(actual.height, expected.height, 1e-3f) << what;
    }

    static Platform::UIDrawList Draw()
    {
        Platform::Canvas::UpdateAll();
        Platform::UIDrawList list;
        Platform::Canvas::BuildDrawList(list);
        return list;
    }
};
