// One frame of 200 animated UI elements headless: every element's state machine evaluates its
// state (scale, alpha and position curves) and its UI animator checks for the state's start
// and end, applies its position mode and, at each end, plays the next state. Mean and 99th
// percentile per frame are reported, with the ratio of the mean to a floor measured in the same
// run: the same 200 elements written by hand each frame from the same curves.
//
//   build/<dir>/bench/bench_AnimationBench --benchmark_counters_tabular=true
#include "platform/AnimatorController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Time.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "ui/UIAnimator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

using Clock = std::chrono::steady_clock;
constexpr int ELEMENTS = 200;
constexpr float LENGTH = 0.5f;

const AnimationCurve& Scale()
{
    static const AnimationCurve curve{{0.0f, 0.2f, CurveEase::BackOut}, {0.2f, 1.0f}, {0.5f, 1.1f}};
    return curve;
}
const AnimationCurve& Fade()
{
    static const AnimationCurve curve{{0.0f, 0.0f, CurveEase::EaseOut}, {0.1f, 1.0f}, {0.3f, 1.0f, CurveEase::EaseIn}, {0.5f, 0.0f}};
    return curve;
}
const AnimationCurve& Rise()
{
    static const AnimationCurve curve = AnimationCurve::Between(0.0f, 120.0f, LENGTH, CurveEase::EaseOut);
    return curve;
}

// "Pop" (scale and alpha) and "Rise" (a relative lift and alpha), each 0.5 s.
std::shared_ptr<const AnimatorController> Controller()
{
    auto controller = std::make_shared<AnimatorController>();
    AnimationClip pop(LENGTH);
    pop.SetCurve(AnimatedProperty::ScaleX, Scale()).SetCurve(AnimatedProperty::ScaleY, Scale()).SetAlpha(Fade());
    controller->AddState("Pop", std::move(pop));
    AnimationClip rise(LENGTH);
    rise.SetCurve(AnimatedProperty::PositionX, AnimationCurve::Constant(0.0f))
        .SetCurve(AnimatedProperty::PositionY, Rise())
        .SetCurve(AnimatedProperty::PositionZ, AnimationCurve::Constant(0.0f))
        .SetAlpha(Fade());
    controller->AddState("Rise", std::move(rise));
    return controller;
}

// Plays its two states in turn, each from the end of the other.
void Chain(UIAnimator* animator, bool pop)
{
    animator->PlayAnimation(pop ? "Pop" : "Rise", [animator, pop] { Chain(animator, !pop); });
}

// The floor: the same properties written by hand from the same curves.
class HandTween : public Component
{
public:
    void OnFrame() override
    {
        m_time += Time::DeltaTime();
        if (m_time >= LENGTH)
        {
            m_time -= LENGTH;
            m_pop = !m_pop;
        }
        Transform& transform = Object()->GetTransform();
        if (m_pop)
        {
            const float s = Scale().Evaluate(m_time);
            transform.SetLocalScale({s, s, 1.0f});
        }
        else
        {
            transform.SetLocalPosition(m_start + glm::vec3(0.0f, Rise().Evaluate(m_time), 0.0f));
        }
        m_group->SetAlpha(Fade().Evaluate(m_time));
    }
    void OnStart() override
    {
        m_group = GetComponent<CanvasGroup>();
        m_start = Object()->GetTransform().LocalPosition();
    }

private:
    CanvasGroup* m_group = nullptr;
    glm::vec3 m_start{0.0f};
    float m_time = 0.0f;
    bool m_pop = true;
};

// 200 elements on a canvas: an image in a canvas group each, animated or hand-written.
void Build(bool animated, const std::shared_ptr<const AnimatorController>& controller)
{
    Canvas* canvas = SceneObject::CreateWith<Canvas>("Canvas");
    for (int i = 0; i < ELEMENTS; ++i)
    {
        RectTransform* rect = RectTransform::Create("Element" + std::to_string(i), canvas->Object());
        rect->SetSizeDelta({80.0f, 40.0f});
        rect->SetAnchoredPosition({-400.0f + 40.0f * static_cast<float>(i % 20), -400.0f + 80.0f * static_cast<float>(i / 20)});
        SceneObject* object = rect->Object();
        object->AddComponent<Image>(glm::vec4(0.9f, 0.5f, 0.2f, 1.0f));
        object->AddComponent<CanvasGroup>();
        if (animated)
        {
            UIAnimator* animator = UIAnimator::AddTo(*object, controller);
            UIAnimator::UIAnimState rise;
            rise.animationName = "Rise";
            rise.isPositionRelative = true;
            UIAnimator::UIAnimState pop;
            pop.animationName = "Pop";
            animator->SetAnimationList({pop, rise});
            Chain(animator, i % 2 == 0);
        }
        else
        {
            object->AddComponent<HandTween>();
        }
    }
}

// Mean and 99th percentile of a frame, in microseconds.
std::pair<double, double> Frames(benchmark::State* state, int frames)
{
    std::vector<double> times;
    auto once = [&] {
        const auto start = Clock::now();
        Engine::Get().Step(1.0 / 60.0);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    };
    if (state != nullptr)
    {
        for (auto _ : *state)
        {
            once();
        }
    }
    else
    {
        for (int i = 0; i < frames; ++i)
        {
            once();
        }
    }
    std::sort(times.begin(), times.end());
    double total = 0.0;
    for (double t : times)
    {
        total += t;
    }
    const double mean = times.empty() ? 0.0 : total / static_cast<double>(times.size());
    const double p99 = times.empty() ? 0.0 : times[std::min(times.size() - 1, times.size() * 99 / 100)];
    return {mean, p99};
}

void BM_AnimatedFrame200(benchmark::State& state)
{
    Log::SetConsoleLevel(LogLevel::Warning);
    const auto controller = Controller();

    // The floor first, in the same run.
    Engine::Get().Reset();
    Build(false, controller);
    Frames(nullptr, 60);
    const auto [floorMean, floorP99] = Frames(nullptr, 2000);

    Engine::Get().Reset();
    Build(true, controller);
    Frames(nullptr, 60);
    const auto [mean, p99] = Frames(&state, 0);

    state.counters["elements"] = ELEMENTS;
    state.counters["animators"] = static_cast<double>(Animator::LiveCount());
    state.counters["mean_us"] = mean;
    state.counters["p99_us"] = p99;
    state.counters["floor_us"] = floorMean;
    state.counters["floor_p99_us"] = floorP99;
    state.counters["mean_over_floor"] = floorMean > 0.0 ? mean / floorMean : 0.0;
    Engine::Get().Reset();
}
BENCHMARK(BM_AnimatedFrame200)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
