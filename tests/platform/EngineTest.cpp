/*
 * Steps a real engine frame by frame and checks hook order, deferred destruction, routines, timed
 * invokes, key input, templates and scene changes. Recorder components append each lifecycle hook
 * to the shared g_calls list, and the tests compare that list with the exact sequence expected.
 * Creation, activation and destruction log at once, while start, frame and late hooks need a call
 * to Frames, so a test's expectations depend on where it steps. Tests clear g_calls midway to look
 * at one phase alone. The routines write to locals of the test through pointers, so those locals
 * must outlive every resume.
 */
#include "support/KernelFixture.h"

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Templates.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// One list for all recorders, so a single comparison checks both which hooks ran and how hooks of
// different components interleave.
std::vector<std::string> g_calls;

// Frame and fixed-step calls are counted, not logged, so that stepping many frames leaves the list
// short. Frame and late entries appear only once logFrames is set.
class Recorder : public Component
{
public:
    explicit Recorder(std::string label = "r") : m_label(std::move(label)) {}
    void OnCreate() override { g_calls.push_back(m_label + ".create"); }
    void OnEnable() override { g_calls.push_back(m_label + ".enable"); }
    void OnStart() override { g_calls.push_back(m_label + ".start"); }
    void OnFixedStep() override { ++fixedSteps; }
    void OnFrame() override
    {
        ++frames;
        if (logFrames)
        {
            g_calls.push_back(m_label + ".frame");
        }
    }
    void OnLateFrame() override
    {
        if (logFrames)
        {
            g_calls.push_back(m_label + ".late");
        }
    }
    void OnDisable() override { g_calls.push_back(m_label + ".disable"); }
    void OnDestroy() override { g_calls.push_back(m_label + ".destroy"); }
    // The engine also calls this with false in a component's first frame, after OnStart, which is
    // why ".resume" turns up in expected lists where nothing called App::Resume.
    void OnAppPause(bool paused) override { g_calls.push_back(m_label + (paused ? ".pause" : ".resume")); }
    void OnAppQuit() override { g_calls.push_back(m_label + ".quit"); }

    int fixedSteps = 0;
    int frames = 0;
    bool logFrames = false;

private:
    std::string m_label;
};

class Thrower : public Component
{
public:
    void OnFrame() override { throw std::runtime_error("boom"); }
};

class EngineTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first and the clear last, so nothing logged by an earlier test or
        // during set-up reaches the first comparison.
        KernelFixture::SetUp();
        g_calls.clear();
    }
};

TEST_F(EngineTest, LifecycleRunsInDocumentedOrder)
{
    SceneObject* object = SceneObject::Create("a");
    auto* recorder = object->AddComponent<Recorder>("a");
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.create", "a.enable"}));
    recorder->logFrames = true;
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.create", "a.enable", "a.start", "a.resume", "a.frame", "a.late"}));
    EXPECT_EQ(recorder->fixedSteps, 0); // 1/60 s owes no 0.02 s step yet
    // Two frames add up to about 0.033 s, which covers one 0.02 s step and leaves about 0.013 s,
    // short of a second.
    Frames(1);
    EXPECT_EQ(recorder->fixedSteps, 1);

    g_calls.clear();
    object->SetActive(false);
    object->SetActive(true);
    Frames(1);
    // Create, start and resume belong to the first activation only; switching the object off and
    // on repeats just disable and enable.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.disable", "a.enable", "a.frame", "a.late"}));
    g_calls.clear();
    App::Pause();
    App::Resume();
    App::Quit();
    // Quitting sends a pause before the quit hook, so the second "a.pause" comes from App::Quit,
    // not from App::Pause.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.pause", "a.resume", "a.pause", "a.quit"}));
    EXPECT_TRUE(App::IsQuitting());
}

// A component added under an inactive parent gets no hook at all, not even OnCreate, however many
// frames pass. Activating the parent then runs the full first-time sequence.
TEST_F(EngineTest, InactiveObjectDefersCreationUntilActivated)
{
    SceneObject* parent = SceneObject::Create("parent");
    parent->SetActive(false);
    SceneObject* child = SceneObject::Create("child", parent);
    child->AddComponent<Recorder>("c");
    Frames(2);
    EXPECT_TRUE(g_calls.empty());
    parent->SetActive(true);
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.create", "c.enable", "c.start", "c.resume"}));
}

TEST_F(EngineTest, DestroyIsLogicallyImmediateAndReleasedAtFrameEnd)
{
    SceneObject* parent = SceneObject::Create("parent");
    SceneObject* child = SceneObject::Create("child", parent);
    auto* recorder = child->AddComponent<Recorder>("c");
    Ref<Recorder> ref(recorder);
    // A weak pointer watches the memory without keeping it alive, whereas ref below turns false as
    // soon as the component is destroyed logically.
    std::weak_ptr<Component> weak = recorder->weak_from_this();
    Frames(1);
    g_calls.clear();
    SceneObject::Destroy(parent);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c.disable", "c.destroy"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(Engine::Get().FindObject("child"), nullptr);
    EXPECT_FALSE(weak.expired()); // memory stays until the frame ends
    Frames(1);
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(recorder->frames, 1); // no frame hook after the destroy
}

TEST_F(EngineTest, HookExceptionIsLoggedAndOthersStillRun)
{
    std::vector<std::string> lines;
    uint64_t listener = Log::AddListener([&](LogLevel, const std::string& line) { lines.push_back(line); });
    // Created before the recorder, so its exception is thrown ahead of the recorder's OnFrame in
    // each frame and would cut that hook off if it escaped the loop.
    SceneObject::CreateWith<Thrower>("bad");
    auto* good = SceneObject::CreateWith<Recorder>("good", "g");
    Frames(3);
    // Removed before the assertions: the listener writes to the local lines, and a failing ASSERT
    // returns from the test at once.
    Log::RemoveListener(listener);
    EXPECT_EQ(good->frames, 3);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines[0].find("bad"), std::string::npos);
    EXPECT_NE(lines[0].find("OnFrame"), std::string::npos);
    EXPECT_NE(lines[0].find("boom"), std::string::npos);
}

Routine WaitThenRecord(std::vector<std::string>* out, bool realtime)
{
    out->push_back("begin");
    if (realtime)
    {
        co_await WaitForSecondsRealtime{0.5f};
    }
    else
    {
        co_await WaitForSeconds{0.5f};
    }
    out->push_back("end");
}

TEST_F(EngineTest, RoutinesWaitScaledOrRealTime)
{
    struct Case
    {
        bool realtime;
        float timeScale;
        bool endsWithinOneSecond;
    };
    // Sixty frames make one second of real time. At scale 0.25 only 0.25 s of scaled time passes,
    // less than the 0.5 s wait, and at scale 0 none does, so there only the real-time wait ends.
    for (const Case& c : {Case{false, 1.0f, true}, Case{false, 0.0f, false}, Case{true, 0.0f, true}, Case{false, 0.25f, false}})
    {
        Engine::Get().Reset();
        Time::SetTimeScale(c.timeScale);
        std::vector<std::string> out;
        auto* owner = SceneObject::CreateWith<Recorder>("owner");
        owner->StartRoutine(WaitThenRecord(&out, c.realtime));
        // StartRoutine runs the body up to its first wait before returning, so "begin" is there
        // without any frame.
        EXPECT_EQ(out, std::vector<std::string>{"begin"});
        Frames(60);
        EXPECT_EQ(out.size() == 2, c.endsWithinOneSecond) << c.realtime << " " << c.timeScale;
    }
}

// Counts before it waits: once inside StartRoutine, then once per frame. It never finishes by
// itself, so it ends only when the engine stops it.
Routine CountFrames(int* count)
{
    for (;;)
    {
        ++*count;
        co_await NextFrame{};
    }
}

Routine Child(std::vector<std::string>* out)
{
    co_await NextFrame{};
    out->push_back("child");
}

Routine Parent(std::vector<std::string>* out)
{
    // Awaiting another routine holds this one until the inner one has finished, so "child" always
    // precedes "parent".
    co_await Child(out);
    out->push_back("parent");
    co_await WaitUntil{[out] { return out->size() > 5; }};
    out->push_back("until");
}

TEST_F(EngineTest, RoutinesStopWithTheirObjectAndNest)
{
    int count = 0;
    auto* owner = SceneObject::CreateWith<Recorder>("owner");
    RoutineId id = owner->StartRoutine(CountFrames(&count));
    Frames(3);
    // One count from the start call plus one for each of the three frames.
    EXPECT_EQ(count, 4);
    owner->Object()->SetActive(false);
    // Deactivating the object ends its routines for good rather than pausing them, so the id is no
    // longer running and the count stays at 4.
    EXPECT_FALSE(owner->IsRoutineRunning(id));
    Frames(3);
    EXPECT_EQ(count, 4);

    std::vector<std::string> out;
    auto* other = SceneObject::CreateWith<Recorder>("other");
    other->StartRoutine(Parent(&out));
    Frames(2);
    EXPECT_EQ(out, (std::vector<std::string>{"child", "parent"}));
    // The routine waits for more than five entries; the two present plus these four make six, so
    // the next frame lets it go on.
    out.insert(out.end(), 4, "x");
    Frames(1);
    EXPECT_EQ(out.back(), "until");

    int again = 0;
    RoutineId second = other->StartRoutine(CountFrames(&again));
    SceneObject::Destroy(other->Object());
    // No frame has ended since the destroy, so the component's memory still exists and can be
    // asked about its routine.
    EXPECT_FALSE(other->IsRoutineRunning(second));
}

TEST_F(EngineTest, EndOfFrameRunsAfterLateFrame)
{
    auto* recorder = SceneObject::CreateWith<Recorder>("a", "a");
    // Gets the one-time start and resume calls out of the way, leaving only per-frame entries
    // after the clear.
    Frames(1);
    recorder->logFrames = true;
    g_calls.clear();
    // The lambda must capture nothing: the closure dies at the end of this statement, while the
    // coroutine resumes later and would read its captures through the dead closure. g_calls is
    // reachable without a capture.
    recorder->StartRoutine([]() -> Routine {
        co_await EndOfFrame{};
        g_calls.push_back("eof");
    }());
    Frames(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a.frame", "a.late", "eof"}));
}

TEST_F(EngineTest, NamedInvokesRepeatAndCancelByName)
{
    auto* owner = SceneObject::CreateWith<Recorder>("owner");
    int once = 0;
    int repeated = 0;
    owner->InvokeNamed("Tick", [&] { ++repeated; }, 0.1f, 0.1f);
    // A second invoke under the same name does not replace the first; both are pending side by
    // side.
    owner->InvokeNamed("Tick", [&] { ++repeated; }, 0.2f);
    owner->InvokeNamed("Once", [&] { ++once; }, 0.05f);
    Frames(30); // 0.5 s
    EXPECT_EQ(once, 1);
    // The repeating invoke is due at 0.1, 0.2, 0.3, 0.4 and 0.5 s and the single one at 0.2 s, six
    // in all. Asking for five tolerates rounding that pushes the call at 0.5 s past the last
    // frame.
    EXPECT_GE(repeated, 5);
    owner->CancelInvokeNamed("Tick");
    EXPECT_FALSE(owner->IsInvokingNamed("Tick"));
    int before = repeated;
    Frames(30);
    EXPECT_EQ(repeated, before);
}

TEST_F(EngineTest, BackKeyIsDownForOneFrame)
{
    int downs = 0;
    class KeyWatcher : public Component
    {
    public:
        explicit KeyWatcher(int* downs) : m_downs(downs) {}
        void OnFrame() override
        {
            if (Input::GetKeyDown(Key::Escape))
            {
                ++*m_downs;
            }
        }
        int* m_downs;
    };
    SceneObject::CreateWith<KeyWatcher>("watcher", &downs);
    Frames(1);
    Input::QueueKeyDown(Key::Escape);
    // The key stays held over all five frames, but GetKeyDown answers true only in the first, so
    // the count ends at 1.
    Frames(5);
    Input::QueueKeyUp(Key::Escape);
    Frames(1);
    EXPECT_EQ(downs, 1);
}

TEST_F(EngineTest, TemplatesIgnoreCaseAndBuildBeforeCreation)
{
    Templates::Register("Prefabs/Popups/Thing", [](SceneObject& root) {
        root.AddComponent<Recorder>("first");
        root.AddComponent<Recorder>("second");
    });
    g_calls.clear();
    SceneObject* made = Templates::Instantiate("prefabs/PopUps/thing");
    ASSERT_NE(made, nullptr);
    // The name is the last part of the path as registered, not as spelled in the request.
    EXPECT_EQ(made->Name(), "Thing");
    // Both components exist before either creation hook runs.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"first.create", "first.enable", "second.create", "second.enable"}));
    EXPECT_EQ(Templates::Instantiate("Prefabs/Missing"), nullptr);
    Templates::Unregister("Prefabs/Popups/Thing");
}

TEST_F(EngineTest, TemplatesMatchEverySpellingAndOutliveTheirOwnReplacement)
{
    Templates::Register("Prefabs/Rings/Group0/Ring3", [](SceneObject& root) { root.SetTag("old"); });
    for (const char* spelling : {"Prefabs/Rings/Group0/Ring3", "prefabs/rings/group0/ring3", "PREFABS/RINGS/GROUP0/RING3"})
    {
        EXPECT_TRUE(Templates::Exists(spelling)) << spelling;
    }
    // Paths one character shorter, one longer and one different must all miss, so neither a prefix
    // nor a near match counts.
    for (const char* other : {"Prefabs/Rings/Group0/Ring", "Prefabs/Rings/Group0/Ring30", "Prefabs/Rings/Group0/Ring4", ""})
    {
        EXPECT_FALSE(Templates::Exists(other)) << other;
    }

    // Registered again in another spelling: one template, the new builder, the new spelling listed.
    Templates::Register("prefabs/rings/group0/RING3", [](SceneObject& root) { root.SetTag("new"); });
    EXPECT_EQ(Templates::Instantiate("Prefabs/Rings/Group0/Ring3")->Tag(), "new");
    const std::vector<std::string> paths = Templates::Paths();
    // Paths lists the spelling of the latest registration, and the earlier one is gone rather than
    // kept as a second entry.
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "prefabs/rings/group0/RING3"), 1);
    EXPECT_EQ(std::count(paths.begin(), paths.end(), "Prefabs/Rings/Group0/Ring3"), 0);

    // A builder that replaces its own template finishes as it began; the next object gets the new one.
    const std::string captured = "a tag long enough to live on the heap";
    // The builder reads its captured string after replacing its own registration, so the running
    // function has to stay alive until it returns, even though the registry already holds the new
    // one.
    Templates::Register("Prefabs/Self", [captured](SceneObject& root) {
        Templates::Register("Prefabs/Self", [](SceneObject& again) { again.SetTag("replaced"); });
        root.SetTag(captured);
    });
    EXPECT_EQ(Templates::Instantiate("Prefabs/Self")->Tag(), captured);
    EXPECT_EQ(Templates::Instantiate("prefabs/self")->Tag(), "replaced");

    Templates::Unregister("PREFABS/SELF");
    Templates::Unregister("Prefabs/Rings/Group0/Ring3");
    EXPECT_FALSE(Templates::Exists("Prefabs/Self"));
    EXPECT_FALSE(Templates::Exists("prefabs/rings/group0/ring3"));
}

TEST_F(EngineTest, SceneChangeKeepsOnlyPersistentRoots)
{
    SceneObject* keep = SceneObject::Create("keep");
    keep->SetPersistent(true);
    SceneObject* child = SceneObject::Create("child", keep);
    SceneObject::Create("drop");
    Engine::Get().ChangeScene();
    EXPECT_NE(Engine::Get().FindObject("keep"), nullptr);
    // Only the root was marked; the child counts as persistent through its parent and survives the
    // change with it.
    EXPECT_TRUE(child->IsPersistent());
    EXPECT_EQ(Engine::Get().FindObject("drop"), nullptr);
}

} // namespace
