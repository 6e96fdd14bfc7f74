#pragma once

// Screens for the screen stack's tests: templates "Prefabs/Test/<name>" with a probe screen that
// writes what the stack tells it into one shared journal, and, when asked, a UI animator whose
// intro and outro (of given lengths) serve every other screen id.
#include "platform/AnimatorController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"
#include "support/KernelFixture.h"
#include "ui/MenuObserver.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ScreenStackTest
{

inline std::vector<std::string>& Journal()
{
    static std::vector<std::string> journal;
    return journal;
}

// Writes "<name> out", "<name> in" and "<name> current" as the stack calls it.
class ProbeScreen : public Screen
{
public:
    void TransitionedIn() override { Journal().push_back(Object()->Name() + " in"); }
    void TransitionedOut() override { Journal().push_back(Object()->Name() + " out"); }
    void SendScreenEvent() override
    {
        Journal().push_back(Object()->Name() + " current");
        Screen::SendScreenEvent();
    }
};

// The lengths of a template's transition states; none: the screen has no animator.
struct Transitions
{
    std::optional<float> intro;
    std::optional<float> outro;
};

inline std::string PathOf(const std::string& name)
{
    return "Prefabs/Test/" + name;
}

class ScreenStackFixture : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        Journal().clear();
        Platform::ScreenInfo::SetPixelSize(750, 1334);
        m_listener = Platform::Log::AddListener([this](Platform::LogLevel level, const std::string& line) {
            if (level >= Platform::LogLevel::Warning)
            {
                m_errors.push_back(line);
            }
        });
        MakeCanvas();
    }
    // An empty scene again (for a case of a table), with the templates kept.
    void ResetScene()
    {
        Platform::Engine::Get().Reset();
        Journal().clear();
        m_errors.clear();
        MakeCanvas();
    }
    void MakeCanvas()
    {
        m_canvas = Platform::SceneObject::Create("Canvas");
        m_canvas->AddComponent<Platform::Canvas>();
        m_canvas->AddComponent<Platform::CanvasScaler>();
        Screens()->SetRootCanvas(m_canvas);
    }
    void TearDown() override
    {
        Platform::Log::RemoveListener(m_listener);
        for (const std::string& path : m_registered)
        {
            Platform::Templates::Unregister(path);
        }
        KernelFixture::TearDown();
        Platform::ScreenInfo::ResetForTesting();
    }

    static ScreenManager* Screens() { return ScreenManager::Instance(); }

    // A screen template of that id; its object is named after the last part of the path.
    void Register(const std::string& name, ScreenID id, Transitions transitions = {})
    {
        m_registered.push_back(PathOf(name));
        Platform::Templates::Register(PathOf(name), [id, transitions](Platform::SceneObject& root) {
            Platform::RectTransform::Ensure(root).Stretch();
            root.AddComponent<Platform::CanvasGroup>();
            root.AddComponent<ProbeScreen>()->SetScreenID(id);
            if (!transitions.intro && !transitions.outro)
            {
                return;
            }
            auto controller = std::make_shared<Platform::AnimatorController>();
            controller->AddState("Idle", Platform::AnimationClip(0.0f));
            controller->AddState("Intro", Platform::AnimationClip(transitions.intro.value_or(0.0f)));
            controller->AddState("Outro", Platform::AnimationClip(transitions.outro.value_or(0.0f)));
            UIAnimator* animator = UIAnimator::AddTo(root, controller);
            std::vector<UIAnimator::UIAnimState> states;
            UIAnimator::UIAnimState idle;
            idle.animationName = "Idle";
            states.push_back(idle);
            for (int32_t other = 1; other < static_cast<int32_t>(ScreenID::NUM); ++other)
            {
                UIAnimator::UIAnimState state;
                state.toScreenID = static_cast<ScreenID>(other);
                if (transitions.intro)
                {
                    state.animationName = "Intro";
                    state.screenTransitionType = UIAnimator::ScreenTransitionType::INTRO;
                    states.push_back(state);
                }
                if (transitions.outro)
                {
                    state.animationName = "Outro";
                    state.screenTransitionType = UIAnimator::ScreenTransitionType::OUTRO;
                    states.push_back(state);
                }
            }
            animator->SetAnimationList(states);
        });
    }

    // Frames until the condition holds; answers how many (-1: not within limit).
    int FramesUntil(const std::function<bool()>& done, int limit = 120)
    {
        for (int frame = 0; frame <= limit; ++frame)
        {
            if (done())
            {
                return frame;
            }
            Frames(1);
        }
        return -1;
    }

    // The names of the live screens, bottom first.
    static std::vector<std::string> StackNames()
    {
        std::vector<std::string> names;
        for (Screen* screen : Screens()->GetScreenStack())
        {
            names.push_back(screen->Object()->Name());
        }
        return names;
    }

    // The names of the screens under the canvas whose objects are active.
    std::vector<std::string> ActiveScreens() const
    {
        std::vector<std::string> names;
        for (Platform::SceneObject* child : m_canvas->Children())
        {
            if (child->GetComponent<Screen>() != nullptr && child->ActiveSelf())
            {
                names.push_back(child->Name());
            }
        }
        return names;
    }

    // Children of the canvas that hold a screen, live or waiting for the frame's end.
    std::vector<std::string> ScreenObjects() const
    {
        std::vector<std::string> names;
        for (Platform::SceneObject* child : m_canvas->Children())
        {
            if (child->GetComponent<Screen>() != nullptr)
            {
                names.push_back(child->Name());
            }
        }
        return names;
    }

    // The stack at rest: no transition, both flags clear, nothing queued, only the top active.
    void ExpectSettled(const std::string& top)
    {
        EXPECT_FALSE(Screens()->IsTransitionInProgress());
        EXPECT_FALSE(Screens()->IsInFinished());
        EXPECT_FALSE(Screens()->IsOutFinished());
        EXPECT_EQ(Screens()->GetScreensToDestroyCount(), 0);
        ASSERT_NE(Screens()->GetCurrentScreen(), nullptr);
        EXPECT_EQ(Screens()->GetCurrentScreen()->Object()->Name(), top);
        EXPECT_EQ(ActiveScreens(), std::vector<std::string>{top});
    }

    bool Logged(const std::string& text) const
    {
        for (const std::string& line : m_errors)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    Platform::SceneObject* m_canvas = nullptr;
    std::vector<std::string> m_registered;
    std::vector<std::string> m_errors;
    uint64_t m_listener = 0;
};

} // namespace ScreenStackTest
