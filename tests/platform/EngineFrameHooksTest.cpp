// Which components the per-frame hooks reach, and in which order, while hooks of the same frame
// enable, disable, destroy, add, clone, re-parent and re-order components.

#include "support/KernelFixture.h"

#include "platform/Log.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace Platform;

namespace
{

std::vector<std::string> g_log;

// Logs its hooks; an action set for a phase runs once, the next time that hook is called.
class Probe : public Component
{
public:
    explicit Probe(std::string label) : m_label(std::move(label)) {}

    void OnCreate() override { Log(".create"); }
    void OnEnable() override { Run(".enable", onEnable); }
    void OnStart() override { Run(".start", onStart); }
    void OnFixedStep() override { Run(".fixed", onFixed); }
    void OnFrame() override { Run(".frame", onFrame); }
    void OnLateFrame() override { Run(".late", onLate); }
    void OnDisable() override { Log(".disable"); }
    void OnDestroy() override { Log(".destroy"); }
    void OnHierarchyChanged() override
    {
        if (logMoves)
        {
            Log(".moved");
        }
    }
    // A copy is labelled with a ' more; it logs when it is pointed into its clone.
    std::shared_ptr<Component> Clone() const override
    {
        auto copy = std::make_shared<Probe>(m_label + "'");
        copy->logMoves = logMoves;
        return copy;
    }
    void RemapReferences(const CloneMap&) override { Log(".remap"); }

    std::function<void()> onEnable;
    std::function<void()> onStart;
    std::function<void()> onFixed;
    std::function<void()> onFrame;
    std::function<void()> onLate;
    bool logMoves = false;

private:
    void Log(const char* hook) { g_log.push_back(m_label + hook); }
    void Run(const char* hook, std::function<void()>& action)
    {
        Log(hook);
        if (action)
        {
            auto once = std::move(action);
            action = nullptr;
            once();
        }
    }

    std::string m_label;
};

// Overrides reached through a base, or declared private.
class FrameProbe : public Component
{
public:
    int frames = 0;
    void OnFrame() override { ++frames; }
};
class InheritedFrameProbe final : public FrameProbe
{
};
class PrivateLateProbe final : public Component
{
public:
    int lates = 0;

private:
    void OnLateFrame() override { ++lates; }
};

// Overrides no per-frame hook, but its copies are probes, which do.
class ProbeStamp final : public Component
{
public:
    std::shared_ptr<Component> Clone() const override { return std::make_shared<Probe>("stamp'"); }
};

class EngineFrameHooksTest : public KernelFixture
{
protected:
    // One fixed step per frame.
    static constexpr double STEP = 0.02;

    void SetUp() override
    {
        KernelFixture::SetUp();
        g_log.clear();
    }

    Probe* Make(const std::string& label, SceneObject* parent = nullptr)
    {
        return SceneObject::Create(label, parent)->AddComponent<Probe>(label);
    }

    // What the last change logged outside a frame, cleared for the next.
    static std::vector<std::string> Logged() { return std::exchange(g_log, {}); }

    // Steps one frame and answers what it logged.
    std::vector<std::string> Frame()
    {
        g_log.clear();
        Frames(1, STEP);
        return std::exchange(g_log, {});
    }
};

TEST_F(EngineFrameHooksTest, ChangesMadeByAHookApplyInCreationOrderWithinTheSamePhase)
{
    Probe* a = Make("a");
    Probe* b = Make("b");
    Probe* c = Make("c");
    Probe* d = Make("d");
    Probe* e = Make("e");
    Frame();
    b->SetEnabled(false);
    d->SetEnabled(false);
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "c.fixed", "e.fixed", "a.frame", "c.frame", "e.frame",
                                                 "a.late", "c.late", "e.late"}));

    // c, in its frame hook: b comes back (its turn has passed), d comes back (still to come),
    // e's object goes inactive and a is disabled (its frame hook has run, its late one has not).
    c->onFrame = [&] {
        b->SetEnabled(true);
        d->SetEnabled(true);
        e->Object()->SetActive(false);
        a->SetEnabled(false);
    };
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "c.fixed", "e.fixed", "a.frame", "c.frame", "b.enable",
                                                 "d.enable", "e.disable", "a.disable", "d.frame", "b.late", "c.late",
                                                 "d.late"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"b.fixed", "c.fixed", "d.fixed", "b.frame", "c.frame", "d.frame",
                                                 "b.late", "c.late", "d.late"}));

    // Re-enabled, a and e take their places in creation order again.
    a->SetEnabled(true);
    e->Object()->SetActive(true);
    g_log.clear();
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "b.fixed", "c.fixed", "d.fixed", "e.fixed", "a.frame",
                                                 "b.frame", "c.frame", "d.frame", "e.frame", "a.late", "b.late",
                                                 "c.late", "d.late", "e.late"}));
}

TEST_F(EngineFrameHooksTest, DestroyedBeforeItsTurnIsSkippedAndItsMemoryGoesAtTheFrameEnd)
{
    Probe* a = Make("a");
    Probe* b = Make("b");
    Probe* c = Make("c");
    Frame();
    std::weak_ptr<Component> bMemory = b->weak_from_this();
    std::weak_ptr<Component> cMemory = c->weak_from_this();
    // Destroyed in the fixed step: no frame or late hook; destroyed in its own frame hook: no
    // late hook.
    a->onFixed = [&] { Engine::Get().Destroy(b); };
    c->onFrame = [&] { SceneObject::Destroy(c->Object()); };
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "b.disable", "b.destroy", "c.fixed", "a.frame", "c.frame",
                                                 "c.disable", "c.destroy", "a.late"}));
    EXPECT_TRUE(bMemory.expired());
    EXPECT_TRUE(cMemory.expired());
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "a.frame", "a.late"}));
    EXPECT_EQ(Engine::Get().ObjectCount(), 2u); // a's object, and b's, which lost only b
}

TEST_F(EngineFrameHooksTest, AComponentAddedByAHookStartsAtTheNextPendingStarts)
{
    Probe* a = Make("a");
    Probe* b = Make("b");
    Frame();

    // Added in the fixed step: started before the frame hooks of the same frame (step 5), so it
    // takes part in them.
    a->onFixed = [&] { a->Object()->AddComponent<Probe>("f"); };
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "f.create", "f.enable", "b.fixed", "f.start", "a.frame",
                                                 "b.frame", "f.frame", "a.late", "b.late", "f.late"}));

    // Added in the frame hook: created and enabled at once, started at the next frame.
    b->onFrame = [&] { Make("n"); };
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "b.fixed", "f.fixed", "a.frame", "b.frame", "n.create",
                                                 "n.enable", "f.frame", "a.late", "b.late", "f.late"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"n.start", "a.fixed", "b.fixed", "f.fixed", "n.fixed", "a.frame",
                                                 "b.frame", "f.frame", "n.frame", "a.late", "b.late", "f.late",
                                                 "n.late"}));
}

TEST_F(EngineFrameHooksTest, StartsQueuedByAStartPassRunAtTheNextOneAndEveryLaterFrameStartsItsOwn)
{
    // Added by an OnStart: created at once, started by the start pass after the fixed steps.
    Probe* a = Make("a");
    a->onStart = [&] { a->Object()->AddComponent<Probe>("s")->onStart = [&] { Make("t"); }; };
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.start", "s.create", "s.enable", "a.fixed", "s.start", "t.create",
                                                 "t.enable", "a.frame", "s.frame", "a.late", "s.late"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"t.start", "a.fixed", "s.fixed", "t.fixed", "a.frame", "s.frame",
                                                 "t.frame", "a.late", "s.late", "t.late"}));

    // The queue serves the frames after a busy one as before.
    for (int frame = 0; frame < 3; ++frame)
    {
        const std::string label = "n" + std::to_string(frame);
        Make(label);
        const std::vector<std::string> logged = Frame();
        ASSERT_FALSE(logged.empty());
        EXPECT_EQ(logged.front(), label + ".start") << "frame " << frame;
    }
}

TEST_F(EngineFrameHooksTest, ReparentingUnderAnInactiveParentTakesTheSubtreeOutOfTheFrame)
{
    SceneObject* shelf = SceneObject::Create("shelf");
    shelf->SetActive(false);
    Probe* x = Make("x");
    Probe* child = Make("x.child", x->Object());
    Probe* y = Make("y");
    Frame();

    // Moved by y's frame hook, after x's frame hook ran: no late hooks for x or its child.
    y->onFrame = [&] { x->Object()->SetParent(shelf); };
    EXPECT_EQ(Frame(), (std::vector<std::string>{"x.fixed", "x.child.fixed", "y.fixed", "x.frame", "x.child.frame",
                                                 "y.frame", "x.disable", "x.child.disable", "y.late"}));
    EXPECT_FALSE(child->Object()->ActiveInHierarchy());
    EXPECT_FALSE(child->IsActiveAndEnabled());
    EXPECT_EQ(Frame(), (std::vector<std::string>{"y.fixed", "y.frame", "y.late"}));

    // Back at the root, both come before y again.
    x->Object()->SetParent(nullptr);
    EXPECT_TRUE(child->IsActiveAndEnabled());
    g_log.clear();
    EXPECT_EQ(Frame(), (std::vector<std::string>{"x.fixed", "x.child.fixed", "y.fixed", "x.frame", "x.child.frame",
                                                 "y.frame", "x.late", "x.child.late", "y.late"}));

    // An inactive child stays inactive under a parent that comes back.
    child->Object()->SetActive(false);
    x->Object()->SetParent(shelf);
    x->Object()->SetParent(nullptr);
    EXPECT_TRUE(x->Object()->ActiveInHierarchy());
    EXPECT_FALSE(child->Object()->ActiveInHierarchy());
}

TEST_F(EngineFrameHooksTest, AClonedTreeGetsItsHooksInCreationOrderAndOnlyWhileActive)
{
    Probe* a = Make("a");
    Make("a.kid", a->Object());
    Probe* off = Make("a.off", a->Object());
    off->Object()->SetActive(false);
    Make("z");
    SceneObject* shelf = SceneObject::Create("shelf");
    shelf->SetActive(false);
    shelf->AddComponent<ProbeStamp>();
    Frame();

    // Pointed into itself first; then created and enabled as one tree, the inactive part left
    // alone; started at the next start pass, after everything made before.
    SceneObject* copy = SceneObject::Instantiate(*a->Object());
    EXPECT_EQ(Logged(), (std::vector<std::string>{"a'.remap", "a.kid'.remap", "a.off'.remap", "a'.create",
                                                  "a'.enable", "a.kid'.create", "a.kid'.enable"}));
    EXPECT_TRUE(copy->ActiveInHierarchy());
    SceneObject* offCopy = copy->Children()[1];
    EXPECT_FALSE(offCopy->ActiveInHierarchy());
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a'.start", "a.kid'.start", "a.fixed", "a.kid.fixed", "z.fixed",
                                                 "a'.fixed", "a.kid'.fixed", "a.frame", "a.kid.frame", "z.frame",
                                                 "a'.frame", "a.kid'.frame", "a.late", "a.kid.late", "z.late",
                                                 "a'.late", "a.kid'.late"}));

    // The inactive copy joins once activated, in its place among the copies.
    offCopy->SetActive(true);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"a.off'.create", "a.off'.enable"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.off'.start", "a.fixed", "a.kid.fixed", "z.fixed", "a'.fixed",
                                                 "a.kid'.fixed", "a.off'.fixed", "a.frame", "a.kid.frame", "z.frame",
                                                 "a'.frame", "a.kid'.frame", "a.off'.frame", "a.late", "a.kid.late",
                                                 "z.late", "a'.late", "a.kid'.late", "a.off'.late"}));
    copy->SetActive(false);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"a'.disable", "a.kid'.disable", "a.off'.disable"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "a.kid.fixed", "z.fixed", "a.frame", "a.kid.frame",
                                                 "z.frame", "a.late", "a.kid.late", "z.late"}));

    // A clone of an inactive object stays out until activated; a copy of another type gets the
    // hooks that type overrides.
    SceneObject* stamped = SceneObject::Instantiate(*shelf);
    EXPECT_FALSE(stamped->ActiveInHierarchy());
    EXPECT_EQ(Logged(), (std::vector<std::string>{"stamp'.remap"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "a.kid.fixed", "z.fixed", "a.frame", "a.kid.frame",
                                                 "z.frame", "a.late", "a.kid.late", "z.late"}));
    stamped->SetActive(true);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"stamp'.create", "stamp'.enable"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"stamp'.start", "a.fixed", "a.kid.fixed", "z.fixed",
                                                 "stamp'.fixed", "a.frame", "a.kid.frame", "z.frame",
                                                 "stamp'.frame", "a.late", "a.kid.late", "z.late", "stamp'.late"}));
}

TEST_F(EngineFrameHooksTest, ACloneMadeByAHookStartsAtTheNextStartPassLikeACreatedObject)
{
    Probe* a = Make("a");
    Probe* b = Make("b");
    Probe* t = Make("t");
    Make("t.kid", t->Object());
    Frame();

    // Cloned in the fixed step: started before the frame hooks of the same frame. A clone made
    // under an object of the original tree holds only what was there before.
    SceneObject* copy = nullptr;
    a->onFixed = [&] { copy = SceneObject::Instantiate(*t->Object(), t->Object()); };
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "t'.remap", "t.kid'.remap", "t'.create", "t'.enable",
                                                 "t.kid'.create", "t.kid'.enable", "b.fixed", "t.fixed",
                                                 "t.kid.fixed", "t'.start", "t.kid'.start", "a.frame", "b.frame",
                                                 "t.frame", "t.kid.frame", "t'.frame", "t.kid'.frame", "a.late",
                                                 "b.late", "t.late", "t.kid.late", "t'.late", "t.kid'.late"}));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), t->Object());
    EXPECT_EQ(copy->Children().size(), 1u);

    // Cloned in the frame hook: created and enabled at once, no later hook of this frame, started
    // at the next frame.
    SceneObject::Destroy(copy);
    Frame();
    b->onFrame = [&] { SceneObject::Instantiate(*t->Object()); };
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "b.fixed", "t.fixed", "t.kid.fixed", "a.frame",
                                                 "b.frame", "t'.remap", "t.kid'.remap", "t'.create", "t'.enable",
                                                 "t.kid'.create", "t.kid'.enable", "t.frame", "t.kid.frame",
                                                 "a.late", "b.late", "t.late", "t.kid.late"}));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"t'.start", "t.kid'.start", "a.fixed", "b.fixed", "t.fixed",
                                                 "t.kid.fixed", "t'.fixed", "t.kid'.fixed", "a.frame", "b.frame",
                                                 "t.frame", "t.kid.frame", "t'.frame", "t.kid'.frame", "a.late",
                                                 "b.late", "t.late", "t.kid.late", "t'.late", "t.kid'.late"}));
}

TEST_F(EngineFrameHooksTest, SiblingOrderChangesWithinAFrameKeepTheHooksAndTheActiveState)
{
    SceneObject* parent = SceneObject::Create("p");
    Probe* x = Make("x", parent);
    Probe* y = Make("y", parent);
    Probe* z = Make("z", parent);
    SceneObject* shelf = SceneObject::Create("shelf");
    shelf->SetActive(false);
    for (Probe* probe : {x, y, z})
    {
        probe->logMoves = true;
    }
    Frame();

    // Re-ordered by x's frame hook: the hooks keep creation order, each runs once; only a new
    // parent is a hierarchy change.
    x->onFrame = [&] {
        z->Object()->SetAsFirstSibling();
        x->Object()->SetAsLastSibling();
    };
    const std::vector<std::string> everyHook = {"x.fixed", "y.fixed", "z.fixed", "x.frame", "y.frame",
                                                "z.frame", "x.late",  "y.late",  "z.late"};
    EXPECT_EQ(Frame(), everyHook);
    EXPECT_EQ(parent->Children(), (std::vector<SceneObject*>{z->Object(), y->Object(), x->Object()}));

    // Moved to the front and through an inactive parent and back by y's frame hook: z leaves its
    // phases and comes back after y, its late hook still to come.
    y->onFrame = [&] {
        z->Object()->SetParent(shelf);
        z->Object()->SetParent(parent);
        z->Object()->SetSiblingIndex(0);
    };
    EXPECT_EQ(Frame(), (std::vector<std::string>{"x.fixed", "y.fixed", "z.fixed", "x.frame", "y.frame", "z.disable",
                                                 "z.moved", "z.enable", "z.moved", "z.frame", "x.late", "y.late",
                                                 "z.late"}));
    EXPECT_TRUE(z->Object()->ActiveInHierarchy());

    // Re-ordered while the parent is being activated: each child is enabled once, in the order
    // the activation found, and all of them are visited by the next frame.
    parent->SetActive(false);
    Logged();
    y->onEnable = [&] {
        x->Object()->SetSiblingIndex(0);
        z->Object()->SetAsLastSibling();
    };
    parent->SetActive(true);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"z.enable", "y.enable", "x.enable"}));
    EXPECT_EQ(parent->Children(), (std::vector<SceneObject*>{x->Object(), y->Object(), z->Object()}));
    EXPECT_EQ(Frame(), everyHook);

    // Deactivated after a re-order: the cached state of every child follows.
    z->Object()->SetSiblingIndex(0);
    parent->SetActive(false);
    for (Probe* probe : {x, y, z})
    {
        EXPECT_FALSE(probe->Object()->ActiveInHierarchy());
    }
    EXPECT_EQ(Logged(), (std::vector<std::string>{"z.disable", "x.disable", "y.disable"}));
    EXPECT_TRUE(Frame().empty());
}

TEST_F(EngineFrameHooksTest, ActiveInHierarchyFollowsEveryChangeAlongTheWayUp)
{
    SceneObject* root = SceneObject::Create("root");
    SceneObject* mid = SceneObject::Create("mid", root);
    SceneObject* leaf = SceneObject::Create("leaf", mid);
    SceneObject* other = SceneObject::Create("other");
    struct Case
    {
        const char* what;
        std::function<void()> change;
        bool leafActive;
        bool midActive;
    };
    const std::vector<Case> cases = {
        {"mid off", [&] { mid->SetActive(false); }, false, false},
        {"root off too", [&] { root->SetActive(false); }, false, false},
        {"mid on under an inactive root", [&] { mid->SetActive(true); }, false, false},
        {"root on", [&] { root->SetActive(true); }, true, true},
        {"other off", [&] { other->SetActive(false); }, true, true},
        {"leaf moved under other", [&] { leaf->SetParent(other); }, false, true},
        {"mid moved under leaf", [&] { mid->SetParent(leaf); }, false, false},
        {"other on", [&] { other->SetActive(true); }, true, true},
        {"leaf to the root", [&] { leaf->SetParent(nullptr); }, true, true},
        {"leaf destroyed", [&] { SceneObject::Destroy(leaf); }, false, false},
    };
    for (const Case& c : cases)
    {
        c.change();
        EXPECT_EQ(leaf->ActiveInHierarchy(), c.leafActive) << c.what;
        EXPECT_EQ(mid->ActiveInHierarchy(), c.midActive) << c.what;
    }
}

TEST_F(EngineFrameHooksTest, OverridesThroughABaseOrPrivateAreReached)
{
    auto* inherited = SceneObject::CreateWith<InheritedFrameProbe>("inherited");
    auto* hidden = SceneObject::CreateWith<PrivateLateProbe>("hidden");
    Frames(3);
    EXPECT_EQ(inherited->frames, 3);
    EXPECT_EQ(hidden->lates, 3);
}

TEST_F(EngineFrameHooksTest, AResetFromAHookEndsTheFrameSafelyAndANestedStepIsRefused)
{
    std::vector<std::string> errors;
    const uint64_t listener = Log::AddListener([&](LogLevel level, const std::string& line) {
        if (level == LogLevel::Error)
        {
            errors.push_back(line);
        }
    });
    Probe* a = Make("a");
    Make("b");
    Frame();
    a->onFixed = [] { Engine::Get().Step(STEP); };
    a->onFrame = [] { Engine::Get().Reset(); };
    // The nested step does nothing; after the reset no hook of the old scene runs.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"a.fixed", "b.fixed", "a.frame", "a.disable", "a.destroy",
                                                 "b.disable", "b.destroy"}));
    Log::RemoveListener(listener);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Step"), std::string::npos);
    EXPECT_EQ(Engine::Get().ObjectCount(), 0u);
    EXPECT_TRUE(Frame().empty());
}

} // namespace
