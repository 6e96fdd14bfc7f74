/*
 * Runs three small components inside the kernel fixture's engine and checks what each does to the
 * scene object that carries it: switch it off, merely mark it, or destroy it after a delay. The
 * tests build objects, add components, and where time matters step the loop before looking at the
 * result. Templates and the time scale are global, so the fixture puts them back after each test.
 */
#include "core/components/AndroidAdIcon.h"
#include "core/components/AutoKill.h"
#include "core/components/IOSOnlyObject.h"

#include "support/KernelFixture.h"

#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Time.h"

#include <memory>

using namespace Platform;

namespace
{

class SmallComponentsTest : public KernelFixture
{
protected:
    // A scale left at 0 or a leftover template could leak into the next test, so both are reset
    // before the base teardown.
    void TearDown() override
    {
        Templates::Clear();
        Time::SetTimeScale(1.0f);
        KernelFixture::TearDown();
    }

    // Steps frames of 0.1 s until `seconds` of loop time passed.
    void Seconds(double seconds) { Engine::Get().Advance(seconds, 0.1); }

    // Another owner may still hold a destroyed object, so a successful lock is not enough and the
    // destroyed flag is checked too.
    static bool Alive(const std::weak_ptr<SceneObject>& object)
    {
        auto locked = object.lock();
        return locked && !locked->IsDestroyed();
    }
};

TEST_F(SmallComponentsTest, AnIPhoneOnlyObjectIsInactiveFromItsCreationWhateverItsTemplateSays)
{
    Templates::Register("Prefabs/ActiveBadge", [](SceneObject& root) { root.AddComponent<Core::IOSOnlyObject>(); });
    // The final false makes the template's root start inactive, so the component gets its first
    // activation only from SetActive(true) below.
    Templates::Register(
        "Prefabs/HiddenBadge", [](SceneObject& root) { root.AddComponent<Core::IOSOnlyObject>(); }, false);

    SceneObject* fromActive = Templates::Instantiate("Prefabs/ActiveBadge");
    ASSERT_NE(fromActive, nullptr);
    EXPECT_FALSE(fromActive->ActiveSelf());

    SceneObject* fromHidden = Templates::Instantiate("Prefabs/HiddenBadge");
    ASSERT_NE(fromHidden, nullptr);
    EXPECT_FALSE(fromHidden->ActiveSelf());
    // Its first activation is its creation: it switches itself off again.
    fromHidden->SetActive(true);
    EXPECT_FALSE(fromHidden->ActiveSelf());

    // Added in code to a live object, with a child: the whole branch goes dark.
    SceneObject* live = SceneObject::Create("Live");
    SceneObject* child = SceneObject::Create("Child", live);
    live->AddComponent<Core::IOSOnlyObject>();
    EXPECT_FALSE(live->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());
}

TEST_F(SmallComponentsTest, AnAndroidAdIconOnlyMarksItsObject)
{
    SceneObject* icon = SceneObject::Create("AdIcon");
    icon->AddComponent<Core::AndroidAdIcon>();
    Frames(3);
    EXPECT_TRUE(icon->ActiveInHierarchy());
    EXPECT_NE(icon->GetComponent<Core::AndroidAdIcon>(), nullptr);
}

TEST_F(SmallComponentsTest, AutoKillDestroysTheWholeObjectItsTimeAfterItStarts)
{
    SceneObject* effect = SceneObject::Create("Effect");
    SceneObject* spark = SceneObject::Create("Spark", effect);
    auto* kill = effect->AddComponent<Core::AutoKill>();
    EXPECT_FLOAT_EQ(kill->KillTime(), Core::AutoKill::DEFAULT_KILL_TIME);
    // Weak references are taken while both objects exist, because the raw pointers may dangle once
    // the timer fires.
    std::weak_ptr<SceneObject> effectRef = effect->weak_from_this();
    std::weak_ptr<SceneObject> sparkRef = spark->weak_from_this();

    // The two steps bracket the default kill time: still alive after 2.85 s, gone by 3.15 s.
    Seconds(2.85);
    EXPECT_TRUE(Alive(effectRef));
    Seconds(0.3);
    EXPECT_FALSE(Alive(effectRef));
    EXPECT_FALSE(Alive(sparkRef));
}

TEST_F(SmallComponentsTest, AutoKillCountsGameTimeAndKeepsCountingWhileTheObjectIsInactive)
{
    SceneObject* effect = SceneObject::Create("Effect");
    effect->AddComponent<Core::AutoKill>(1.0f);
    std::weak_ptr<SceneObject> effectRef = effect->weak_from_this();
    Frames(1); // started

    Time::SetTimeScale(0.0f);
    // Five seconds of loop time at scale 0 add nothing to the 1 s timer, so nearly all of it is
    // still left afterwards.
    Seconds(5.0);
    EXPECT_TRUE(Alive(effectRef)) << "paused game time does not count";
    Time::SetTimeScale(1.0f);

    effect->SetActive(false);
    Seconds(1.2);
    EXPECT_FALSE(Alive(effectRef));
}

TEST_F(SmallComponentsTest, OfTwoAutoKillsTheShorterWinsAndTheOtherDoesNoHarm)
{
    SceneObject* effect = SceneObject::Create("Effect");
    effect->AddComponent<Core::AutoKill>(2.0f);
    effect->AddComponent<Core::AutoKill>(0.5f);
    std::weak_ptr<SceneObject> effectRef = effect->weak_from_this();
    Seconds(0.8);
    EXPECT_FALSE(Alive(effectRef));
    // In total 2.8 s pass, which takes the loop beyond the 2 s at which the longer timer would be
    // due on an object already gone.
    Seconds(2.0);
    EXPECT_FALSE(Alive(effectRef));
}

TEST_F(SmallComponentsTest, AutoKillTimeSetBeforeTheStartIsTheOneUsed)
{
    SceneObject* effect = SceneObject::Create("Effect");
    effect->AddComponent<Core::AutoKill>()->SetKillTime(0.2f);
    std::weak_ptr<SceneObject> effectRef = effect->weak_from_this();
    // Half a second is far below the default delay, so only the 0.2 s set before the first frame
    // can explain the destruction.
    Seconds(0.5);
    EXPECT_FALSE(Alive(effectRef));
}

} // namespace
