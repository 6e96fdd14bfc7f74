#include "core/tween/GraphicUtils.h"

#include "support/KernelFixture.h"

#include "platform/SceneObject.h"

#include <cmath>
#include <string>
#include <vector>

using Core::Ease;
using Core::GraphicUtils;
using Platform::Component;
using Platform::SceneObject;

namespace
{

// Stand-ins for a UI graphic (or sprite renderer) and a canvas group, recording every value.
class FakeGraphic : public Component
{
public:
    glm::vec4 Color() const { return m_color; }
    void SetColor(const glm::vec4& color)
    {
        m_color = color;
        history.push_back(color);
    }
    std::vector<glm::vec4> history;

private:
    glm::vec4 m_color{0.2f, 0.4f, 0.6f, 1.0f};
};

class FakeCanvasGroup : public Component
{
public:
    float Alpha() const { return m_alpha; }
    void SetAlpha(float alpha)
    {
        m_alpha = alpha;
        history.push_back(alpha);
    }
    std::vector<float> history;

private:
    float m_alpha = 0.5f;
};

class Runner : public Component
{
};

// Frames of 1/8 s: every time below is exact in binary floating point.
constexpr double STEP = 0.125;

class GraphicUtilsTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        runner = SceneObject::CreateWith<Runner>("runner");
        target = SceneObject::Create("target");
    }

    void Step(int count = 1) { Frames(count, STEP); }

    Runner* runner = nullptr;
    SceneObject* target = nullptr;
};

TEST_F(GraphicUtilsTest, ColorSetsStartAtOnceThenEasesEachChannelInGameTime)
{
    struct ScaleCase
    {
        float timeScale;
        int framesToEnd; // one-second tween
    };
    for (ScaleCase c : {ScaleCase{1.0f, 8}, ScaleCase{0.5f, 16}})
    {
        Platform::Time::SetTimeScale(c.timeScale);
        auto* graphic = SceneObject::CreateWith<FakeGraphic>("graphic");
        const glm::vec4 from(0.0f, 1.0f, 0.25f, 1.0f);
        const glm::vec4 to(1.0f, 0.0f, 0.75f, 0.5f);
        auto id = runner->StartRoutine(GraphicUtils::ChangeColorInTime(graphic, from, to, Ease::Type::LINEAR, 1.0f, 0.0f));
        ASSERT_EQ(graphic->history.size(), 1u);
        EXPECT_EQ(graphic->Color(), from);

        for (int frame = 1; frame <= c.framesToEnd; ++frame)
        {
            Step();
            const float t = static_cast<float>(frame * STEP * c.timeScale);
            const glm::vec4 expected = from + (to - from) * t;
            for (int channel = 0; channel < 4; ++channel)
            {
                EXPECT_FLOAT_EQ(graphic->Color()[channel], expected[channel])
                    << "scale " << c.timeScale << " frame " << frame << " channel " << channel;
            }
        }
        EXPECT_EQ(graphic->Color(), to);
        // One value per frame, then nothing more.
        EXPECT_EQ(graphic->history.size(), static_cast<size_t>(c.framesToEnd) + 1);
        Step(3);
        EXPECT_FALSE(runner->IsRoutineRunning(id));
        EXPECT_EQ(graphic->history.size(), static_cast<size_t>(c.framesToEnd) + 1);
    }
}

TEST_F(GraphicUtilsTest, GameTimeStoppedHoldsTheTweenAndItsDelay)
{
    Platform::Time::SetTimeScale(0.0f);
    auto* graphic = target->AddComponent<FakeGraphic>();
    const glm::vec4 from(0.0f);
    const glm::vec4 to(1.0f);
    runner->StartRoutine(GraphicUtils::ChangeColorInTime(graphic, from, to, Ease::Type::LINEAR, 1.0f, 0.25f));
    Step(20);
    EXPECT_EQ(graphic->Color(), from);

    // Game time runs again: the delay of 0.25 s takes two frames, then the tween moves.
    Platform::Time::SetTimeScale(1.0f);
    Step(1);
    EXPECT_EQ(graphic->Color(), from);
    Step(1);
    EXPECT_FLOAT_EQ(graphic->Color().r, 0.125f);

    // Stopped half-way, it holds again.
    Step(3);
    EXPECT_FLOAT_EQ(graphic->Color().r, 0.5f);
    Platform::Time::SetTimeScale(0.0f);
    Step(10);
    EXPECT_FLOAT_EQ(graphic->Color().r, 0.5f);
}

TEST_F(GraphicUtilsTest, ZeroDurationSetsTheEndValueWithoutDelayForColourScaleAndPosition)
{
    Platform::Time::SetTimeScale(0.0f); // even the delay could never pass
    auto* graphic = target->AddComponent<FakeGraphic>();
    const glm::vec4 to(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(runner->StartRoutine(GraphicUtils::ChangeColorInTime(graphic, glm::vec4(1.0f), to, Ease::Type::CUBIC_IN,
                                                                   0.0f, 5.0f)),
              0u);
    EXPECT_EQ(graphic->history, (std::vector<glm::vec4>{to}));

    int calls = 0;
    auto& transform = target->GetTransform();
    runner->StartRoutine(GraphicUtils::MakeTransformPositionInTime(transform, glm::vec3(0.0f), glm::vec3(1, 2, 3),
                                                                   Ease::Type::LINEAR, 0.0f, 5.0f, [&] { ++calls; }));
    EXPECT_EQ(transform.Position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(calls, 1);
    runner->StartRoutine(GraphicUtils::MakeTransformScaleInTime(transform, 0.0f, 3.0f, Ease::Type::LINEAR, 0.0f, 5.0f));
    EXPECT_EQ(transform.LocalScale(), glm::vec3(3.0f, 3.0f, 1.0f));
}

TEST_F(GraphicUtilsTest, ANaNDurationOrDelayCountsAsZeroAndEveryTweenEndsOnItsEndValue)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        float duration;
        float delay;
    };
    const Case cases[] = {{"NaN duration", nan, 0.0f}, {"NaN delay", 0.25f, nan}, {"both NaN", nan, nan}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SceneObject* object = SceneObject::Create("tweened");
        auto* graphic = object->AddComponent<FakeGraphic>();
        auto* group = object->AddComponent<FakeCanvasGroup>();
        auto& transform = object->GetTransform();
        int calls = 0;
        const glm::vec4 color(0.1f, 0.2f, 0.3f, 0.4f);
        runner->StartRoutine(GraphicUtils::ChangeColorInTime(graphic, glm::vec4(1.0f), color, Ease::Type::LINEAR,
                                                             c.duration, c.delay));
        runner->StartRoutine(GraphicUtils::MakeTransformPositionInTime(
            transform, glm::vec3(0.0f), glm::vec3(1, 2, 3), Ease::Type::LINEAR, c.duration, c.delay, [&] { ++calls; }));
        runner->StartRoutine(GraphicUtils::MakeTransformScaleInTime(transform, 1.0f, 3.0f, Ease::Type::LINEAR,
                                                                    c.duration, c.delay));
        runner->StartRoutine(GraphicUtils::MakeCanvasGroupAlphaInTime(group, 0.0f, 0.6f, Ease::Type::LINEAR, c.duration,
                                                                      c.delay, [&] { ++calls; }));
        Step(4);
        for (int channel = 0; channel < 4; ++channel)
        {
            EXPECT_NEAR(graphic->Color()[channel], color[channel], 1e-6f) << channel;
        }
        EXPECT_EQ(transform.Position(), glm::vec3(1, 2, 3));
        EXPECT_EQ(transform.LocalScale(), glm::vec3(3.0f, 3.0f, 1.0f));
        EXPECT_FLOAT_EQ(group->Alpha(), 0.6f);
        EXPECT_EQ(calls, 2);
        SceneObject::Destroy(object);
    }
}

TEST_F(GraphicUtilsTest, AlphaWaitsTheDelayBeforeSettingAnything)
{
    auto* graphic = target->AddComponent<FakeGraphic>();
    auto* group = target->AddComponent<FakeCanvasGroup>();
    int calls = 0;
    runner->StartRoutine(GraphicUtils::MakeGraphicAlphaInTime(graphic, 0.0f, 1.0f, Ease::Type::LINEAR, 0.5f, 0.25f));
    runner->StartRoutine(GraphicUtils::MakeCanvasGroupAlphaInTime(group, 0.2f, 0.6f, Ease::Type::LINEAR, 0.0f, 0.25f,
                                                                  [&] { ++calls; }));
    Step(1);
    EXPECT_TRUE(graphic->history.empty());
    EXPECT_TRUE(group->history.empty());

    // Delay over: zero duration sets the end value and calls back; the fade starts.
    Step(1);
    EXPECT_EQ(group->history, (std::vector<float>{0.6f}));
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(graphic->history.size(), 1u);
    EXPECT_FLOAT_EQ(graphic->Color().a, 0.25f);
    // Colour channels are kept.
    EXPECT_FLOAT_EQ(graphic->Color().r, 0.2f);
    EXPECT_FLOAT_EQ(graphic->Color().g, 0.4f);
    EXPECT_FLOAT_EQ(graphic->Color().b, 0.6f);

    Step(10);
    EXPECT_FLOAT_EQ(graphic->Color().a, 1.0f);
    EXPECT_EQ(calls, 1);
}

TEST_F(GraphicUtilsTest, LongFramesNeverPushAnAlphaPastItsEnds)
{
    // A frame of 1/8 s against a tween of 0.05 s: unclamped, the curves would be evaluated
    // at 2.5 times the duration (NaN for the circle, far outside [0, 1] for the others).
    for (int type = 0; type <= 5; ++type)
    {
        for (bool fadeIn : {true, false})
        {
            auto* group = target->AddComponent<FakeCanvasGroup>();
            int calls = 0;
            const float from = fadeIn ? 0.0f : 1.0f;
            const float to = fadeIn ? 1.0f : 0.0f;
            runner->StartRoutine(GraphicUtils::MakeCanvasGroupAlphaInTime(group, from, to, static_cast<Ease::Type>(type),
                                                                          0.05f, 0.0f, [&] { ++calls; }));
            Step(4);
            ASSERT_FALSE(group->history.empty());
            for (float alpha : group->history)
            {
                EXPECT_FALSE(std::isnan(alpha)) << "type " << type;
                EXPECT_GE(alpha, 0.0f) << "type " << type;
                EXPECT_LE(alpha, 1.0f) << "type " << type;
            }
            EXPECT_EQ(group->Alpha(), to) << "type " << type;
            EXPECT_EQ(calls, 1) << "type " << type;
            Platform::Engine::Get().Destroy(group);
        }
    }
}

TEST_F(GraphicUtilsTest, VisibleAndInvisibleFadesRunBetweenZeroAndOne)
{
    auto* graphic = target->AddComponent<FakeGraphic>();
    auto* group = target->AddComponent<FakeCanvasGroup>();
    runner->StartRoutine(GraphicUtils::MakeSpriteInvisibleInTime(graphic, Ease::Type::QUINT_OUT, 0.5f, 0.0f));
    runner->StartRoutine(GraphicUtils::MakeCanvasGroupVisibleInTime(group, Ease::Type::CUBIC_IN, 0.5f, 0.0f));
    Step(1);
    EXPECT_FLOAT_EQ(graphic->Color().a, Ease::EaseOutQuint(0.125f, 1.0f, -1.0f, 0.5f));
    EXPECT_FLOAT_EQ(group->Alpha(), Ease::EaseInCubic(0.125f, 0.0f, 1.0f, 0.5f));
    Step(6);
    EXPECT_EQ(graphic->Color().a, 0.0f);
    EXPECT_EQ(group->Alpha(), 1.0f);
}

TEST_F(GraphicUtilsTest, AlphaSettersCapOnlyAtOne)
{
    auto* graphic = target->AddComponent<FakeGraphic>();
    struct Case
    {
        float alpha;
        float expected;
    };
    for (Case c : {Case{1.7f, 1.0f}, Case{-0.2f, -0.2f}, Case{0.3f, 0.3f}})
    {
        GraphicUtils::SetGraphicAlpha(graphic, c.alpha);
        EXPECT_FLOAT_EQ(graphic->Color().a, c.expected);
        GraphicUtils::SetSpriteAlpha(graphic, c.alpha);
        EXPECT_FLOAT_EQ(graphic->Color().a, c.expected);
        EXPECT_EQ(glm::vec3(graphic->Color()), glm::vec3(0.2f, 0.4f, 0.6f));
    }
}

TEST_F(GraphicUtilsTest, TransformTweensMoveScaleAndCallBackOnce)
{
    SceneObject* parent = SceneObject::Create("parent");
    parent->GetTransform().SetLocalPosition(glm::vec3(10.0f, 0.0f, 0.0f));
    target->SetParent(parent);
    auto& transform = target->GetTransform();
    int calls = 0;
    runner->StartRoutine(GraphicUtils::MakeTransformPositionInTime(transform, glm::vec3(0.0f), glm::vec3(4.0f, 8.0f, -4.0f),
                                                                   Ease::Type::LINEAR, 1.0f, 0.0f, [&] { ++calls; }));
    EXPECT_NEAR(glm::length(transform.Position()), 0.0f, 1e-5f);
    Step(4);
    EXPECT_NEAR(transform.Position().x, 2.0f, 1e-5f);
    EXPECT_NEAR(transform.Position().y, 4.0f, 1e-5f);
    EXPECT_NEAR(transform.LocalPosition().x, -8.0f, 1e-5f); // world position, under the parent
    EXPECT_EQ(calls, 0);
    Step(5);
    EXPECT_NEAR(transform.Position().z, -4.0f, 1e-5f);
    EXPECT_EQ(calls, 1);
    Step(3);
    EXPECT_EQ(calls, 1);

    runner->StartRoutine(GraphicUtils::MakeTransformLocalPositionInTime(transform, glm::vec3(0.0f), glm::vec3(1.0f),
                                                                        Ease::Type::CUBIC_OUT, 0.5f, 0.0f));
    Step(1);
    EXPECT_FLOAT_EQ(transform.LocalPosition().x, Ease::EaseOutCubic(0.125f, 0.0f, 1.0f, 0.5f));
    Step(5);
    EXPECT_EQ(transform.LocalPosition(), glm::vec3(1.0f));

    runner->StartRoutine(GraphicUtils::MakeTransformScaleInTime(transform, 1.0f, 2.0f, Ease::Type::CIRC_OUT, 0.5f, 0.0f));
    EXPECT_EQ(transform.LocalScale(), glm::vec3(1.0f, 1.0f, 1.0f));
    Step(2);
    const float s = Ease::EaseOutCirc(0.25f, 1.0f, 1.0f, 0.5f);
    EXPECT_FLOAT_EQ(transform.LocalScale().x, s);
    EXPECT_FLOAT_EQ(transform.LocalScale().y, s);
    EXPECT_EQ(transform.LocalScale().z, 1.0f);
    Step(4);
    EXPECT_EQ(transform.LocalScale(), glm::vec3(2.0f, 2.0f, 1.0f));
}

TEST_F(GraphicUtilsTest, CurvePositionClampsTheCurveToTheSegment)
{
    auto& transform = target->GetTransform();
    // Overshoots past the end early, undershoots below the start later, ends at 1.
    auto curve = [](float x) { return x <= 0.5f ? 3.0f * x : (x < 0.75f ? -1.0f : x); };
    runner->StartRoutine(
        GraphicUtils::MakeTransformPositionInTime(transform, glm::vec3(0.0f), glm::vec3(8.0f, 0.0f, 0.0f), curve, 1.0f, 0.0f));
    Step(1); // curve(0.125) = 0.375
    EXPECT_FLOAT_EQ(transform.Position().x, 3.0f);
    Step(2); // curve(0.375) = 1.125, clamped to 1
    EXPECT_FLOAT_EQ(transform.Position().x, 8.0f);
    Step(2); // curve(0.625) = -1, clamped to 0
    EXPECT_FLOAT_EQ(transform.Position().x, 0.0f);
    Step(1); // curve(0.75) = 0.75
    EXPECT_FLOAT_EQ(transform.Position().x, 6.0f);
    Step(3);
    EXPECT_FLOAT_EQ(transform.Position().x, 8.0f);
}

TEST_F(GraphicUtilsTest, DestroyedTargetEndsTheTweenQuietly)
{
    auto* graphic = target->AddComponent<FakeGraphic>();
    int calls = 0;
    auto colour = runner->StartRoutine(
        GraphicUtils::ChangeColorInTime(graphic, glm::vec4(0.0f), glm::vec4(1.0f), Ease::Type::LINEAR, 1.0f, 0.0f));
    auto move = runner->StartRoutine(GraphicUtils::MakeTransformPositionInTime(
        target->GetTransform(), glm::vec3(0.0f), glm::vec3(1.0f), Ease::Type::LINEAR, 1.0f, 0.0f, [&] { ++calls; }));
    Step(2);
    SceneObject::Destroy(target);
    Step(12);
    EXPECT_FALSE(runner->IsRoutineRunning(colour));
    EXPECT_FALSE(runner->IsRoutineRunning(move));
    EXPECT_EQ(calls, 0);
}

} // namespace
