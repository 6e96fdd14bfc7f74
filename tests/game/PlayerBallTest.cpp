/*
 * Drops a ball onto a column of rings built by hand, feeds it pointer events and checks what
 * follows: which rings break, which game events fire and in what order, and what becomes of the
 * score, shield, screens, haptics and sound. The fixture prepares the managers and templates; a
 * test then builds its column, spawns the ball, queues a press or release and lets frames pass
 * until a condition holds. Subscriptions made during set-up append the events they hear, with
 * their times, to one log, and the order checks compare that log with a full expected list. Tests
 * with a table of cases tear down and set up again at the top of each case, so that no log, ring
 * or score carries over.
 */
#include "game/BallTemplates.h"
#include "game/ComboUI.h"
#include "game/GameEvents.h"
#include "game/InputEvents.h"
#include "game/InputTouchArea.h"
#include "game/LevelManager.h"
#include "game/PlayerBall.h"
#include "game/PlayerShield.h"
#include "game/Ring.h"
#include "game/RingSmash.h"
#include "game/RingTemplates.h"
#include "game/RingTimer.h"
#include "game/ScoreManager.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"
#include "game/palette/Palette.h"
#include "game/palette/PaletteOrder.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "game/settings/ZorblitGameSettings.h"

#include "backend/ResponseObjectHandler.h"
#include "backend/Server.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectBase.h"
#include "core/JSON.h"

#include "core/HapticFeedbackManager.h"
#include "core/PopupBase.h"
#include "services/AudioChannel.h"
#include "services/AudioChannels.h"
#include "services/AudioClips.h"
#include "services/AudioManager.h"
#include "services/ServiceTemplates.h"
#include "ui/ScreenID.h"
#include "ui/UIAnimator.h"
#include "meta/QuestSystem.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Assets.h"
#include "platform/AudioOutput.h"
#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/HapticsDevice.h"
#include "platform/MeshRenderer.h"
#include "platform/Input.h"
#include "platform/Physics.h"
#include "platform/Preferences.h"
#include "platform/RecordingAudioBackend.h"
#include "platform/RigidBody.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Time.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{

// The level manager without its start hook, which would build a level of its own around the
// column a test builds by hand.
class ColumnLevelManager : public LevelManager
{
protected:
    // Nothing else is replaced: the level number, the shield and the handling of completion stay
    // those of LevelManager, so tests can check them through LevelManager::Instance().
    void OnStart() override {}
};

// Reads the ball's velocity in each physics step right after the ball's own step (components
// step in creation order), before the physics moves anything.
class VelocityProbe : public Platform::Component
{
public:
    // Must be created after the ball it watches. Created earlier, it would step first and read the
    // velocity the ball had before its own step.
    explicit VelocityProbe(Platform::RigidBody* body) : m_body(body) {}
    void OnFixedStep() override
    {
        // The reference answers null once the body is gone, and the probe then records nothing for
        // that step.
        if (Platform::RigidBody* body = m_body.Get())
        {
            velocities.push_back(body->Velocity());
        }
    }
    std::vector<glm::vec3> velocities;

private:
    Platform::Ref<Platform::RigidBody> m_body;
};

// Where the ball stands over the column: radius 0.65 at 195 degrees, above segment 6 of every
// ring, which is breakable in the fully breakable ring and solid in the ring of hoop size 8.
constexpr float BALL_ANGLE = 195.0f;
constexpr float BALL_DISTANCE = 0.65f;
// Ring i stands at y = -0.3 * i, so the solid ring of "BBBBS" is at -1.2.
constexpr float RING_STEP = 0.3f;

// Turns the angle into a point on a circle around the pole. At scale 1 that is x = cos(195) *
// 0.65, about -0.63, and z = -sin(195) * 0.65, about 0.17. The scale widens the radius only, so
// that the ball stays over the same segment of an enlarged ring; y is taken as given.
glm::vec3 OverColumn(float y, float scale = 1.0f)
{
    float radians = glm::radians(BALL_ANGLE);
    return glm::vec3(std::cos(radians) * BALL_DISTANCE * scale, y, -std::sin(radians) * BALL_DISTANCE * scale);
}

// One heard event, with the engine time at which its listener ran. Times are compared as
// differences, so the starting value of the clock does not matter.
struct Recorded
{
    std::string name;
    double time;
};

class PlayerBallTest : public KernelFixture
{
protected:
    // Runs again for each case of a table on the same fixture object, which is why the lists are
    // emptied here and not left to the constructor. The order of the steps matters: preferences
    // before the managers, templates before anything is instantiated, and the recording listeners
    // before the combo counter.
    void SetUp() override
    {
        KernelFixture::SetUp();
        m_events.clear();
        m_unsubscribe.clear();
        m_rings.clear();
        // A new directory for each set-up, so that nothing saved by an earlier case can be read
        // back.
        m_dir = std::make_unique<TempDir>("zorblit-ball");
        Platform::Preferences::OpenShared(m_dir->Path());
        ZorblitSaveManager::Instance();
        // The game's backend client, first, as the start-up makes it.
        ZorblitServer::Instance();
        Quests::QuestSystem::ResetForTesting();
        Core::Audio::AudioClips::ResetForTesting();
        Platform::HapticsDevice::ClearEvents();
        RegisterRingTemplates();
        RegisterBallTemplates();
        // The two screens a run can end on. They must be registered before a ball dies or
        // finishes, and CurrentScreenName reads them back.
        RegisterScreen(ZorblitScreenManager::LEVEL_COMPLETE);
        RegisterScreen(ZorblitScreenManager::GAME_OVER);
        // Asked for through the subclass before a test calls LevelManager::Instance(), so that the
        // instance in use is the one that builds no level.
        LevelManager::GetTypedInstance<ColumnLevelManager>();
        // Heard before the combo counter, so its credit comes after the SmashEnded it follows.
        Record();
        Platform::SceneObject::CreateWith<InputTouchArea>("TouchArea");
        Platform::SceneObject::CreateWith<ComboUI>("Combo");
        // Touched once here so that it exists before the first smash; the tests later read the
        // score and the taps from it.
        ScoreManager::Instance();
    }

    // The listeners go first, since they capture this fixture and would otherwise be left in event
    // hubs that outlive it. Preferences close last, so they are still open while the kernel takes
    // the scene down.
    void TearDown() override
    {
        for (auto& unsubscribe : m_unsubscribe)
        {
            unsubscribe();
        }
        m_unsubscribe.clear();
        KernelFixture::TearDown();
        Quests::QuestSystem::ResetForTesting();
        Core::Audio::AudioClips::ResetForTesting();
        Platform::Preferences::CloseShared();
    }

    // An audio manager with the game's five channels and the smash sound as clip 0.
    static Core::Audio::AudioManager* MakeAudio()
    {
        // Registered under the manager's own prefab name, which Instantiate below relies on. A
        // test that wants audio has to call this itself, as SetUp makes no audio manager.
        Platform::Templates::Register(Core::Audio::AudioManager::PREFAB_NAME, [](Platform::SceneObject& root) {
            auto* manager = root.AddComponent<Core::Audio::AudioManager>();
            manager->SetAudioMixer(CreateGameAudioMixer());
            Core::Audio::AudioClipReference smash("SMASH");
            // Five seconds of silence, long enough that the channel is still playing when a test
            // looks at it just after the death.
            smash.audioClip = Core::Audio::AudioClip::Silent("SMASH", 5.0);
            manager->SetAudioClips(std::make_shared<Core::Audio::AudioClipGroup>(
                std::vector<Core::Audio::AudioClipReference>{smash}));
        });
        Core::Audio::AudioManager::Instantiate();
        return Core::Audio::AudioManager::Instance();
    }

    // Answers an empty string when there is no animator, so a comparison with an animation name
    // fails as a normal expectation and not through a null pointer.
    static std::string CurrentAnim(PlayerBall* ball)
    {
        UIAnimator* animator = ball->Object()->GetComponentInChildren<UIAnimator>(true);
        return animator != nullptr ? animator->GetCurrentAnim() : std::string();
    }

    // The settings document in force, with this gameplay block; read by a ball when it is created.
    static void UseGameplay(const std::string& gameplayJson)
    {
        // The argument must be a whole JSON object with its braces, since it is pasted in as the
        // value of gameplaySettings. Call this after SetUp and before the ball is spawned.
        bool ok = false;
        JsonValue document = JSON::JsonDecode(
            R"({"object_id": "settings", "object_type": "game", "updated_on": 1, "gameplaySettings": )" + gameplayJson +
                "}",
            ok);
        // A failed ASSERT leaves only this helper. The calling test carries on, although it is
        // marked as failed.
        ASSERT_TRUE(ok);
        auto settings = Grovik::MakeServerObject<ZorblitGameSettings>();
        settings->ParseResponse(document.AsTable(), true);
        Grovik::Server::Instance()->GetServerCachePointer()->SetObject("settings", settings);
        // Checks that the manager finds the document just cached, so a wrong key shows up here and
        // not later as odd ball behaviour.
        ASSERT_EQ(ZorblitGameSettingsManager::GetCurrentGameSettings(), settings);
    }

    // One palette for every level, with this smashable colour.
    static void UsePalette(const std::string& smashable)
    {
        // Builds two documents, the palette and an order that names it alone, and hands them to
        // the palette manager as if they had been fetched. The colour is given as six hex digits
        // without a hash sign, such as ff0000.
        bool ok = false;
        JsonValue palette = JSON::JsonDecode(R"({"object_id": "p1", "object_type": "palette", "updated_on": 1,
            "background": "000000", "pole": "000000", "solid": "000000", "smashable": ")" + smashable + "\"}", ok);
        ASSERT_TRUE(ok);
        JsonValue order = JSON::JsonDecode(
            R"({"object_id": "order", "object_type": "palette_order", "updated_on": 1, "ordered_palette_ids": ["p1"]})", ok);
        ASSERT_TRUE(ok);
        auto paletteDocument = Grovik::MakeServerObject<ZorblitServerObject::Palette>();
        paletteDocument->ParseResponse(palette.AsTable(), true);
        auto orderDocument = Grovik::MakeServerObject<GrovikObjects::PaletteOrder>();
        orderDocument->ParseResponse(order.AsTable(), true);
        auto cache = Grovik::Server::Instance()->GetServerCachePointer();
        // The cache keys are the same ids as in the documents; the order refers to the palette by
        // "p1".
        cache->SetObject("p1", paletteDocument);
        cache->SetObject("order", orderDocument);
        auto view = std::make_shared<Grovik::ResponseObjectHandler>(
            std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{paletteDocument},
            std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{orderDocument},
            cache);
        // The success handler is called directly, so no request is made and the palettes are in
        // place when the helper returns.
        ZorblitPaletteManager::Instance()->GetPaletteSuccess(view);
        ASSERT_FALSE(ZorblitPaletteManager::Instance()->GetPalettes().empty());
    }

    // A bare Screen under the real screen name is enough here: the tests check which screen is
    // shown and never what it contains.
    static void RegisterScreen(ZorblitScreenManager::Screen screen)
    {
        Platform::Templates::Register(ZorblitScreenManager::GetScreenName(screen),
                                      [](Platform::SceneObject& root) { root.AddComponent<Screen>(); });
    }

    // Subscribes a listener that ignores the arguments of the event and logs its name and time.
    // The matching unsubscribe call is stored beside it. That call holds the event by reference,
    // so the event must live until TearDown; the name is copied into the listener.
    template <class... Args>
    void Listen(Core::Events::HubEvent<Args...>& event, const std::string& name)
    {
        auto id = event.Subscribe([this, name](Args...) { m_events.push_back({name, Platform::Time::TimeSinceStart()}); });
        m_unsubscribe.push_back([&event, id] { event.Unsubscribe(id); });
    }

    // The log knows just these events. An exact comparison of Names() therefore says nothing about
    // events outside this list, and adding one here can change the expected lists in many tests.
    void Record()
    {
        Listen(GameEvents::SmashStarted, "SmashStarted");
        Listen(GameEvents::SmashEnded, "SmashEnded");
        Listen(GameEvents::RingSmashed, "RingSmashed");
        Listen(GameEvents::PlayerSmashed, "PlayerSmashed");
        Listen(GameEvents::GameOver, "GameOver");
        Listen(GameEvents::LevelComplete, "LevelComplete");
        Listen(GameEvents::ShieldUsed, "ShieldUsed");
        Listen(GameEvents::AddToScore, "AddToScore");
    }

    // One ring per letter, top to bottom, RING_STEP apart: B breakable under the ball, S solid
    // under the ball, F the finish ring.
    void BuildColumn(const std::string& layout)
    {
        for (size_t i = 0; i < layout.size(); ++i)
        {
            // Any letter other than F and S gives the breakable ring, so a mistyped layout does
            // not fail by itself.
            std::string path = layout[i] == 'F' ? RingTemplates::FINISH_RING
                                                : RingTemplates::RingPath(0, layout[i] == 'S' ? 7 : 0);
            Platform::SceneObject* ring = Platform::Templates::Instantiate(path);
            ASSERT_NE(ring, nullptr);
            ring->GetTransform().SetPosition(glm::vec3(0.0f, -RING_STEP * static_cast<float>(i), 0.0f));
            // The references follow the order of the letters, so index 1 of "BSB" is the solid
            // ring.
            m_rings.push_back(ring->GetComponent<Ring>());
        }
    }

    // A ball a little above the top ring: a press in the first step starts its smash before it
    // touches anything.
    PlayerBall* SpawnBall()
    {
        // The height is the ring's upper face at 0.1, plus the ball's radius, plus a gap of 0.1 to
        // fall through. EXPECT is used because ASSERT cannot appear in a function that returns a
        // value.
        Platform::SceneObject* object = Platform::Templates::Instantiate(BallTemplates::DEFAULT_BALL);
        EXPECT_NE(object, nullptr);
        object->GetTransform().SetPosition(OverColumn(0.1f + BallTemplates::BALL_RADIUS + 0.1f));
        // Points at the ball spawned last. A test that spawns two has to keep its own pointer to
        // the first.
        m_ball = object->GetComponent<PlayerBall>();
        return m_ball.Get();
    }

    // Only queues the event; the ball reacts when a later frame runs. The finger number tells
    // touches apart, and the position is the same for all of them.
    static void Press(int finger = 0)
    {
        Platform::Input::QueuePointer({Platform::PointerPhase::Down, finger, 10.0f, 10.0f});
    }
    static void Release(int finger = 0)
    {
        Platform::Input::QueuePointer({Platform::PointerPhase::Up, finger, 10.0f, 10.0f});
    }

    // Frames until the condition holds (at most `limit` frames); answers whether it did.
    bool RunUntil(const std::function<bool()>& condition, int limit = 600)
    {
        // The condition is tested before each frame and once more after the last. If it already
        // holds, no frame passes; if it comes true in the final frame, that still counts. At 60
        // frames a second the default limit is ten seconds of game time.
        for (int i = 0; i < limit; ++i)
        {
            if (condition())
            {
                return true;
            }
            Frames(1);
        }
        return condition();
    }

    int Count(const std::string& name) const
    {
        return static_cast<int>(std::count_if(m_events.begin(), m_events.end(),
                                              [&](const Recorded& event) { return event.name == name; }));
    }
    bool Has(const std::string& name) const { return Count(name) > 0; }
    // The time of the first event with this name, or -1 if it was never heard. Callers make sure
    // that the event has happened before they subtract times.
    double TimeOf(const std::string& name) const
    {
        for (const Recorded& event : m_events)
        {
            if (event.name == name)
            {
                return event.time;
            }
        }
        return -1.0;
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const Recorded& event : m_events)
        {
            names.push_back(event.name);
        }
        return names;
    }
    // A broken ring is destroyed and its reference then answers null, so what remains is the
    // number of non-null references. The list itself never shrinks, which keeps the indices valid.
    int RingsLeft() const
    {
        return static_cast<int>(
            std::count_if(m_rings.begin(), m_rings.end(), [](const Platform::Ref<Ring>& ring) { return ring.Get() != nullptr; }));
    }
    // Uses at(), so an index beyond the column throws instead of reading outside the list.
    bool RingAlive(size_t index) const { return m_rings.at(index).Get() != nullptr; }
    // Looks in the queue of the quest system, which set-up and tear-down both reset, so a name
    // found here was queued during the current case.
    static bool QuestQueued(const std::string& name)
    {
        const auto& queued = Quests::QuestSystem::Instance()->GetQueuedEvents();
        return std::find(queued.begin(), queued.end(), name) != queued.end();
    }
    // The name of the object that carries the current screen, or an empty string when no screen is
    // shown.
    static std::string CurrentScreenName()
    {
        Screen* screen = ScreenManager::Instance()->GetCurrentScreen();
        return screen != nullptr ? screen->Object()->Name() : std::string();
    }

    // Zero gives an empty list, which Concat then adds without a trace. A case that smashes no
    // ring can thus share the expected sequence of the others.
    static std::vector<std::string> Repeat(const std::string& name, int times)
    {
        return std::vector<std::string>(static_cast<size_t>(std::max(times, 0)), name);
    }
    // Joins the parts in order: {"SmashStarted"}, two times "RingSmashed" and {"PlayerSmashed"}
    // become one list of four names.
    static std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts)
    {
        std::vector<std::string> all;
        for (const auto& part : parts)
        {
            all.insert(all.end(), part.begin(), part.end());
        }
        return all;
    }

    // Holds the directory behind the shared preferences, so it has to live until they are closed
    // in TearDown.
    std::unique_ptr<TempDir> m_dir;
    std::vector<Recorded> m_events;
    std::vector<std::function<void()>> m_unsubscribe;
    // References and not plain pointers, because rings are destroyed during a test and their
    // absence is what gets checked.
    std::vector<Platform::Ref<Ring>> m_rings;
    Platform::Ref<PlayerBall> m_ball;
};

// ---- holding on ----

TEST_F(PlayerBallTest, HoldSmashesTheBreakableRingsAboveTheFirstSolidOneThenDies)
{
    struct Case
    {
        std::string layout;
        // Since the breakable rings lie above the solid one, this number is also the index of the
        // solid ring: 2 in "BBS", 0 in "S".
        int smashed;
    };
    const Case cases[] = {
        {"BBS", 2},
        {"BBBBS", 4}, // the first scan reaches three rings, the short scans the rest
        {"BSB", 1},   // the ring below the solid one stays
        {"S", 0},     // a smash starts even with nothing to break
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        // The test framework has already run SetUp once before the body, so each case, the first
        // included, starts by undoing the previous one.
        TearDown();
        SetUp();
        BuildColumn(c.layout);
        PlayerBall* ball = SpawnBall();
        Press();
        // Stays negative until the ball is first seen waiting. The condition below doubles as the
        // observer, since RunUntil calls it once a frame.
        double waitingSince = -1.0;
        ASSERT_TRUE(RunUntil([&] {
            if (waitingSince < 0.0 && m_ball && m_ball->IsGodHandWaiting())
            {
                waitingSince = Platform::Time::TimeSinceStart();
            }
            return Has("PlayerSmashed");
        }));
        // The full list also proves what is absent: no SmashEnded and no second start between the
        // press and the death.
        EXPECT_EQ(Names(), Concat({{"SmashStarted"}, Repeat("RingSmashed", c.smashed), {"PlayerSmashed"}}));
        EXPECT_EQ(RingsLeft(), static_cast<int>(c.layout.size()) - c.smashed);
        EXPECT_TRUE(RingAlive(static_cast<size_t>(c.smashed))) << "the solid ring stays";

        // The death comes one grace delay after the first solid contact, however long it lasts.
        ASSERT_GE(waitingSince, 0.0);
        // Both moments are seen at frame boundaries, hence a tolerance of 0.035 s, a little over
        // two frames.
        EXPECT_NEAR(TimeOf("PlayerSmashed") - waitingSince, ball->GetGodHandDelay(), 0.035);
        // The dead ball is switched off and not destroyed, so the pointer can still be asked for
        // its state.
        EXPECT_FALSE(ball->Object()->ActiveSelf());
        EXPECT_TRUE(ball->IsGameOver());
        EXPECT_EQ(RingTimer::Instance()->GetSlowMo(), 0.0f) << "every ring stops";
        EXPECT_NE(Platform::Engine::Get().FindObject("CharacterSmashed"), nullptr);

        // GameOver 1 s later, on a ball that is no longer active; no SmashEnded ever.
        Frames(55);
        // 55 frames are about 0.92 s, just short of the one second. The next wait adds at most 30
        // frames, so an event that is much too late fails as well.
        EXPECT_FALSE(Has("GameOver"));
        ASSERT_TRUE(RunUntil([&] { return Has("GameOver"); }, 30));
        EXPECT_NEAR(TimeOf("GameOver") - TimeOf("PlayerSmashed"), PlayerBall::GAME_OVER_DELAY, 0.02);
        EXPECT_EQ(CurrentScreenName(), "GameOverScreen");
        EXPECT_FALSE(Has("SmashEnded"));
        EXPECT_FALSE(Has("AddToScore")) << "a fatal smash earns nothing";
    }
}

// ---- letting go ----

TEST_F(PlayerBallTest, ReleaseMidSmashEndsAfterTheNextRing)
{
    struct Case
    {
        int releaseAfter; // rings smashed when the finger is lifted
        int smashed;
    };
    const Case cases[] = {
        {0, 1}, // lifted in the fall before the first ring: that ring still breaks
        {1, 2},
        {3, 4},
        {4, 4}, // nothing counted is left (a solid ring is next): the smash ends at once
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.releaseAfter);
        TearDown();
        SetUp();
        BuildColumn("BBBBS");
        PlayerBall* ball = SpawnBall();
        Press();
        // One frame exactly as long as a physics step, so that the press is taken and the smash
        // begins with as little movement as possible.
        Frames(1, Platform::Time::FixedDeltaTimeExact());
        ASSERT_TRUE(ball->IsSmashing());
        // With 0 the condition holds at once and the finger is lifted before the first ring. With
        // 3 the release is queued after the third ring has gone, and the fourth still breaks.
        ASSERT_TRUE(RunUntil([&] { return Count("RingSmashed") >= c.releaseAfter; }));
        Release();
        // Two seconds, ample time for a smash that failed to stop to break another ring or kill
        // the ball.
        Frames(120);
        EXPECT_EQ(Count("RingSmashed"), c.smashed);
        EXPECT_EQ(Count("SmashEnded"), 1);
        // The credit follows SmashEnded, so it closes the log; a later event would mean that the
        // smash had gone on.
        EXPECT_EQ(Names().back(), "AddToScore");
        EXPECT_FALSE(Has("PlayerSmashed"));
        EXPECT_FALSE(ball->IsSmashing());
        EXPECT_GT(ball->GetBounceCount(), 0) << "the ball bounces once the smash is over";
        EXPECT_TRUE(ball->Object()->ActiveSelf());
    }
}

TEST_F(PlayerBallTest, SolidContactDuringTheGraceDelay)
{
    struct Case
    {
        const char* name;
        bool lift;
        bool dies;
    };
    const Case cases[] = {
        {"lifted within the delay", true, false},
        {"held on", false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        BuildColumn("BS");
        PlayerBall* ball = SpawnBall();
        Press();
        // The waiting state starts at the contact with the solid ring, so ring 0 is already broken
        // at this point.
        ASSERT_TRUE(RunUntil([&] { return ball->IsGodHandWaiting(); }));
        EXPECT_EQ(Count("RingSmashed"), 1);
        if (c.lift)
        {
            Release();
        }
        // 2.5 seconds cover the rest of the grace delay and the further second before GameOver, so
        // both outcomes are settled when they are checked.
        Frames(150);
        EXPECT_EQ(Has("PlayerSmashed"), c.dies);
        EXPECT_EQ(Has("GameOver"), c.dies);
        EXPECT_EQ(Count("SmashEnded"), c.dies ? 0 : 1);
        EXPECT_EQ(ball->Object()->ActiveSelf(), !c.dies);
        EXPECT_TRUE(RingAlive(1));
        if (!c.dies)
        {
            EXPECT_FALSE(ball->IsGodHandWaiting());
            EXPECT_GT(ball->GetBounceCount(), 0);
            // A new press scans again: the solid ring right below starts a new delay.
            Press();
            // The ball survived the first contact because the finger was lifted, not because it
            // had become immune: pressed again and held, it dies on the same ring.
            ASSERT_TRUE(RunUntil([&] { return Has("PlayerSmashed"); }, 120));
        }
    }
}

TEST_F(PlayerBallTest, TouchLatches)
{
    struct Case
    {
        const char* name;
        // Events queued in this order before a single frame, so the ball sees them all in the same
        // physics step.
        std::vector<std::pair<Platform::PointerPhase, int>> sameFrame;
        bool smashing;
    };
    using P = Platform::PointerPhase;
    const Case cases[] = {
        {"press", {{P::Down, 0}}, true},
        {"press and release in one step: only the release counts", {{P::Down, 0}, {P::Up, 0}}, false},
        {"release then press", {{P::Up, 0}, {P::Down, 0}}, true},
        {"two fingers down", {{P::Down, 0}, {P::Down, 1}}, true},
        {"a second finger's press keeps the accepted one", {{P::Down, 0}, {P::Down, 1}, {P::Down, 2}}, true},
        {"release alone", {{P::Up, 0}}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        BuildColumn("BBBBS");
        PlayerBall* ball = SpawnBall();
        for (const auto& [phase, finger] : c.sameFrame)
        {
            Platform::Input::QueuePointer({phase, finger, 10.0f, 10.0f});
        }
        // One frame that holds exactly one physics step.
        Frames(1, Platform::Time::FixedDeltaTimeExact());
        EXPECT_EQ(ball->IsSmashing(), c.smashing);
        // Several presses in one step still start one smash, even with three fingers down.
        EXPECT_EQ(Count("SmashStarted"), c.smashing ? 1 : 0);
    }

    // A press during a running smash changes nothing: the same rings stay counted.
    TearDown();
    // The last part needs a fresh ball, as the table left one in whatever state its final row
    // produced.
    SetUp();
    BuildColumn("BBBBS");
    PlayerBall* ball = SpawnBall();
    Press(0);
    Frames(1, Platform::Time::FixedDeltaTimeExact());
    // Taken after the first step, together with the number of rings broken so far, so that the
    // check below can allow for rings that break in between.
    int counted = ball->GetRingsToSmash();
    int smashed = Count("RingSmashed");
    Press(1);
    Frames(1, Platform::Time::FixedDeltaTimeExact());
    EXPECT_EQ(Count("SmashStarted"), 1);
    // The count may fall only by the rings broken since: from 3 with one ring broken in the step,
    // 2 must be left. A new scan on the second press could set it back to a higher number.
    EXPECT_EQ(ball->GetRingsToSmash(), counted - (Count("RingSmashed") - smashed));
}

// ---- shield ----

TEST_F(PlayerBallTest, SolidContactWithAShieldBreaksTheRingAndUsesTheShield)
{
    struct Case
    {
        const char* name;
        bool playerActivates; // through ShieldActivated, else a shield the player still holds
    };
    const Case cases[] = {{"activated now", true}, {"held from before", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        BuildColumn("BSB");
        if (!c.playerActivates)
        {
            // Has to come before the ball is spawned, because a ball takes over a held shield when
            // it is created.
            LevelManager::Instance()->HandleShieldActivated();
        }
        PlayerBall* ball = SpawnBall();
        if (c.playerActivates)
        {
            // Has to come after the ball is spawned, because it is the ball that answers this
            // event.
            GameEvents::SendActivateShieldEvent();
        }
        ASSERT_TRUE(ball->IsShieldActive());
        ASSERT_NE(ball->GetShield(), nullptr);
        EXPECT_TRUE(ball->GetShield()->LooksActive());
        // A shield carried over counts neither for the quest nor as used; just the one activated
        // during this run does.
        EXPECT_EQ(QuestQueued("UseXShields"), c.playerActivates);
        EXPECT_EQ(LevelManager::Instance()->GetAndResetShieldUsed(), c.playerActivates);

        Press();
        ASSERT_TRUE(RunUntil([&] { return Has("ShieldUsed"); }));
        // The smash ends first, so the ring the shield breaks earns nothing.
        EXPECT_EQ(Names(), (std::vector<std::string>{"SmashStarted", "RingSmashed", "SmashEnded", "AddToScore",
                                                     "ShieldUsed", "RingSmashed"}));
        // Ring 1 is the solid one. It goes although it cannot be smashed, at the price of the
        // shield.
        EXPECT_FALSE(RingAlive(1));
        EXPECT_FALSE(ball->IsShieldActive());
        EXPECT_FALSE(ball->GetShield()->LooksActive());
        EXPECT_FALSE(LevelManager::Instance()->DoesPlayerHaveShield());
        // Two rings broke but one point is given: the smash had been credited before the shield
        // broke the solid ring.
        EXPECT_EQ(ScoreManager::Instance()->score(), 1);
        Frames(120);
        EXPECT_FALSE(Has("PlayerSmashed"));
        EXPECT_TRUE(ball->Object()->ActiveSelf());
        // The finger is still down, yet the ring below stays. The smash is over, and holding on
        // does not start another.
        EXPECT_TRUE(RingAlive(2));
    }
}

TEST_F(PlayerBallTest, ALaterSolidContactAfterTheShieldBrokeStartsTheGraceDelay)
{
    BuildColumn("SS");
    PlayerBall* ball = SpawnBall();
    GameEvents::SendActivateShieldEvent();
    Press();
    ASSERT_TRUE(RunUntil([&] { return Has("ShieldUsed"); }));
    // The shield ended the smash, so the ball needs a new press to smash again. Half a second
    // passes first, in which the release is taken and the ball can drop to the second ring.
    Release();
    Frames(30);
    Press();
    ASSERT_TRUE(RunUntil([&] { return Has("PlayerSmashed"); }, 120));
    // The second solid contact finds no shield, so it leads to the grace delay and, with the
    // finger held, to the death.
    EXPECT_EQ(Count("ShieldUsed"), 1);
    EXPECT_FALSE(RingAlive(0));
    EXPECT_TRUE(RingAlive(1));
    EXPECT_FALSE(ball->Object()->ActiveSelf());
}

TEST_F(PlayerBallTest, OnlyTheGameplayBallTellsTheLevelManagerAboutItsShield)
{
    // With the shield held by the level manager, both balls spawned below start with one, and
    // neither needs an activation event.
    LevelManager::Instance()->HandleShieldActivated();
    PlayerBall* copy = SpawnBall();
    copy->SetDisplayCopy(true);
    ASSERT_TRUE(copy->IsShieldActive());
    copy->RemoveShield();
    EXPECT_FALSE(copy->IsShieldActive());
    EXPECT_FALSE(copy->GetShield()->LooksActive());
    EXPECT_TRUE(LevelManager::Instance()->DoesPlayerHaveShield()) << "the display copy changes only its looks";

    // The manager still holds the shield after the copy lost its own, so this ball gets one too.
    // Removing it here does reach the manager.
    PlayerBall* ball = SpawnBall();
    ball->RemoveShield();
    EXPECT_FALSE(LevelManager::Instance()->DoesPlayerHaveShield());
}

// ---- finish ----

TEST_F(PlayerBallTest, TheFinishRingCompletesTheLevel)
{
    struct Case
    {
        std::string layout;
        int smashed;
        // Whether the quest event for a run without combos is expected. Two rings in one smash
        // make a combo, so "BBF" is the row without it.
        bool noCombos;
    };
    const Case cases[] = {
        {"BBF", 2, false},
        {"BF", 1, true},
        {"F", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout);
        TearDown();
        SetUp();
        BuildColumn(c.layout);
        // Read before the smash, as completing the level raises the number and the checks are made
        // relative to it.
        int levelBefore = LevelManager::Instance()->GetLevel();
        PlayerBall* ball = SpawnBall();
        Press();
        ASSERT_TRUE(RunUntil([&] { return Has("LevelComplete"); }));
        // The smash ends (and is credited) before the level counts as complete.
        std::vector<std::string> expected = Concat({{"SmashStarted"}, Repeat("RingSmashed", c.smashed), {"SmashEnded"}});
        // A smash that broke nothing earns nothing, so for "F" the log goes straight from
        // SmashEnded to LevelComplete.
        if (c.smashed > 0)
        {
            expected.push_back("AddToScore");
        }
        expected.push_back("LevelComplete");
        EXPECT_EQ(Names(), expected);
        EXPECT_EQ(LevelManager::Instance()->GetLevel(), levelBefore + 1);
        EXPECT_EQ(CurrentScreenName(), "LevelCompleteScreen");
        EXPECT_EQ(QuestQueued("FinishWithNoCombos"), c.noCombos);
        EXPECT_TRUE(QuestQueued("CompleteWithXTaps"));
        // A tap counts only when its smash broke a ring. The press that lands straight on the
        // finish ring leaves the number at zero.
        EXPECT_EQ(ScoreManager::Instance()->GetTapsThisRun(), c.smashed > 0 ? 1 : 0);

        // The ball keeps bouncing on the finish ring, takes no more presses and completes once.
        Release();
        Frames(60);
        Press();
        Frames(60);
        // Two more seconds of bouncing and a second press must not complete the level again or
        // raise its number twice.
        EXPECT_EQ(Count("LevelComplete"), 1);
        EXPECT_EQ(Count("SmashStarted"), 1);
        EXPECT_EQ(LevelManager::Instance()->GetLevel(), levelBefore + 1);
        EXPECT_GT(ball->GetBounceCount(), 1);
        EXPECT_TRUE(ball->Object()->ActiveSelf());
    }
}

// ---- bounce ----

TEST_F(PlayerBallTest, BounceLeavesASplatScaledToTheRing)
{
    struct Case
    {
        float ringScale;
        float segmentScale;
    };
    const Case cases[] = {{1.0f, 1.0f}, {2.0f, 2.0f}, {1.0f, 2.0f}};
    for (const Case& c : cases)
    {
        // Gives each row its own number: 11, 22 and 12.
        SCOPED_TRACE(c.ringScale * 10 + c.segmentScale);
        TearDown();
        SetUp();
        Platform::SceneObject* ring = Platform::Templates::Instantiate(RingTemplates::RingPath(0, 0));
        ring->GetTransform().SetLocalScale(glm::vec3(c.ringScale));
        for (Platform::SceneObject* segment : ring->Children())
        {
            // The segments are scaled on top of the ring, so the effective scale is the product:
            // 1, 4 and 2 for the three rows.
            segment->GetTransform().SetLocalScale(glm::vec3(c.segmentScale));
        }
        float scale = c.ringScale * c.segmentScale;
        Platform::SceneObject* object = Platform::Templates::Instantiate(BallTemplates::DEFAULT_BALL);
        // The upper face rises with the scale, so the ball starts at 0.1 * 4 + 0.3 = 0.7 in the
        // largest case. Its distance from the pole grows by the same factor.
        object->GetTransform().SetPosition(OverColumn(0.1f * scale + 0.3f, scale));
        PlayerBall* ball = object->GetComponent<PlayerBall>();
        Platform::HapticsDevice::ClearEvents();
        // No press here: the ball just drops and bounces. Stopping in the frame of the first
        // bounce lets the checks below see its immediate effects.
        ASSERT_TRUE(RunUntil([&] { return ball->GetBounceCount() > 0; }, 120));

        EXPECT_GT(object->GetComponent<Platform::RigidBody>()->Velocity().y, 0.0f);
        EXPECT_GE(ball->GetBouncePitch(), PlayerBall::BOUNCE_PITCH_MIN);
        EXPECT_LE(ball->GetBouncePitch(), PlayerBall::BOUNCE_PITCH_MAX);
        EXPECT_GE(Platform::HapticsDevice::Count(Platform::HapticOperation::Trigger,
                                                 Core::HapticFeedbackManager::LIGHT_IMPACT_HAPTIC().GetId()),
                  1);

        Platform::SceneObject* splat = nullptr;
        for (Platform::SceneObject* segment : ring->Children())
        {
            // The splat hangs under the segment that was hit, so all the segments have to be
            // searched.
            if (Platform::SceneObject* found = segment->FindChild("PaintSplat"))
            {
                splat = found;
            }
        }
        ASSERT_NE(splat, nullptr);
        // As a child the splat inherits the scale of segment and ring. Dividing by it cancels that
        // out: at scale 4 the local value is a quarter, which comes to the same size and height in
        // the world.
        EXPECT_NEAR(splat->GetTransform().LocalPosition().y, PlayerBall::SPLAT_HEIGHT / scale, 1e-6);
        EXPECT_NEAR(splat->GetTransform().LocalScale().x, PlayerBall::SPLAT_SCALE / scale, 1e-6);
        EXPECT_NEAR(splat->GetTransform().LocalScale().z, PlayerBall::SPLAT_SCALE / scale, 1e-6);
        // Where the ball touched, seen from above.
        glm::vec3 at = splat->GetTransform().Position();
        glm::vec3 ballAt = object->GetTransform().Position();
        // Height is left out, since the ball's centre lies above the mark. The small tolerance
        // allows for movement within the frame of the contact.
        EXPECT_NEAR(glm::length(glm::vec2(at.x - ballAt.x, at.z - ballAt.z)), 0.0f, 0.05f);
        Frames(1);
        EXPECT_EQ(CurrentAnim(ball), PlayerBall::ANIM_BALL_SQUASH);
        // Squashed flat and wide on the ring, then round again.
        const Platform::Transform& model = ball->GetObjectModel()->GetTransform();
        // The smallest ratio of height to width over 12 frames. A round model gives 1, so the
        // result must come from a real squash.
        float flattest = 1.0f;
        for (int i = 0; i < 12; ++i)
        {
            flattest = std::min(flattest, model.LocalScale().y / model.LocalScale().x);
            Frames(1);
        }
        EXPECT_LT(flattest, 0.6f);
        Frames(12);
        EXPECT_NEAR(model.LocalScale().y, 1.0f, 1e-4f);
        // Splats fade out by themselves.
        std::weak_ptr<Platform::SceneObject> weak = splat->weak_from_this();
        Frames(150);
        // Something may still hold the object after it was destroyed, so either an expired pointer
        // or the destroyed flag counts as gone.
        EXPECT_TRUE(weak.expired() || weak.lock()->IsDestroyed());
    }
}

TEST_F(PlayerBallTest, AContactWithAnObjectOutsideAnyRingEndsTheSmashAndBounces)
{
    struct Case
    {
        const char* name;
        bool withParent;
    };
    const Case cases[] = {{"no parent", false}, {"a parent without a ring", true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Platform::SceneObject* parent = c.withParent ? Platform::SceneObject::Create("Holder") : nullptr;
        Platform::SceneObject* floor = Platform::SceneObject::Create("Floor", parent);
        // Tag and layer make the floor look like a ring segment to the ball, although no Ring
        // component stands behind it or its parent.
        floor->SetTag("RingSmash");
        floor->SetLayer(RingTemplates::SEGMENT_LAYER);
        // The box is 0.1 thick and centred at y = 0.05, so its upper face is at 0.1, where that of
        // a ring at the origin would be. It is wide enough to lie under the ball's off-centre
        // position.
        floor->AddComponent<Platform::BoxCollider>(glm::vec3(4.0f, 0.1f, 4.0f));
        floor->GetTransform().SetPosition(glm::vec3(0.0f, 0.05f, 0.0f));
        PlayerBall* ball = SpawnBall();
        Press();
        Frames(60);
        // No ring broke, so the ended smash is followed by no AddToScore. With the finger still
        // down there is no second start either.
        EXPECT_EQ(Names(), (std::vector<std::string>{"SmashStarted", "SmashEnded"}));
        EXPECT_FALSE(ball->IsSmashing());
        EXPECT_GT(ball->GetBounceCount(), 0);
        EXPECT_FALSE(floor->IsDestroyed());
    }
}

// ---- settings ----

TEST_F(PlayerBallTest, TheGameplaySettingsSetTheFallAndTheGraceDelay)
{
    struct Case
    {
        const char* gameplay;
        float speed;
        // In seconds, while the settings give milliseconds: 500 becomes 0.5.
        float delay;
    };
    const Case cases[] = {
        {R"({"ballSmashSpeed": 2, "godHandDelay": 500})", 2.0f, 0.5f},
        {R"({"ballSmashSpeed": 6, "godHandDelay": 0})", 6.0f, 0.0f},
        {R"({"ballSmashSpeed": 4, "godHandDelay": -300})", 4.0f, 0.0f}, // a negative delay is none
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.gameplay);
        TearDown();
        SetUp();
        // Before the ball is spawned, as a ball reads its settings once, when it is created.
        UseGameplay(c.gameplay);
        BuildColumn("BS");
        PlayerBall* ball = SpawnBall();
        EXPECT_FLOAT_EQ(ball->GetGodHandDelay(), c.delay);
        // Created after the ball, so that it steps after it and sees the velocity the smash has
        // just set.
        auto* probe = Platform::SceneObject::CreateWith<VelocityProbe>(
            "Probe", ball->Object()->GetComponent<Platform::RigidBody>());
        Press();
        Frames(1, Platform::Time::FixedDeltaTimeExact());
        // The single frame holds one physics step, so there is one sample, taken before a contact
        // could change the speed.
        ASSERT_EQ(probe->velocities.size(), 1u);
        EXPECT_NEAR(probe->velocities[0].y, -c.speed, 1e-4);
        double waitingSince = -1.0;
        ASSERT_TRUE(RunUntil([&] {
            if (waitingSince < 0.0 && ball->IsGodHandWaiting())
            {
                waitingSince = Platform::Time::TimeSinceStart();
            }
            return Has("PlayerSmashed");
        }));
        // With no delay, waiting can begin and end between two looks at the ball, and then there
        // is no start time to compare. The death itself has been required above in either case.
        if (waitingSince >= 0.0)
        {
            EXPECT_NEAR(TimeOf("PlayerSmashed") - waitingSince, c.delay, 0.035);
        }
    }
}

TEST_F(PlayerBallTest, BrokenBallPiecesTakeTheSmashableColourWhenTheSettingsSaySo)
{
    struct Case
    {
        const char* name;
        bool sameColour;
        bool palette;
        glm::vec4 expected;
    };
    const glm::vec4 red{1.0f, 0.0f, 0.0f, 1.0f};
    // Copied out of a ball made before the loop, because the first TearDown destroys that ball and
    // its material.
    const glm::vec4 untouched =
        Platform::Templates::Instantiate(BallTemplates::DEFAULT_BALL)->FindChild("Model")->GetComponent<Platform::MeshRenderer>()->GetMaterial().Color();
    // Without palettes the smashable location shows its back-up colour.
    const glm::vec4 backUp{0x5f / 255.0f, 0x28 / 255.0f, 0xea / 255.0f, 1.0f};
    const Case cases[] = {
        {"asked, with a palette", true, true, red},
        {"not asked", false, true, untouched},
        {"asked, no palette loaded", true, false, backUp},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        UseGameplay(c.sameColour ? R"({"ballSameColorAsSmashable": true})" : R"({"ballSameColorAsSmashable": false})");
        if (c.palette)
        {
            UsePalette("ff0000");
        }
        // No ball dies in this test. The broken state is created directly and switched on by hand,
        // after settings and palette are in place.
        Platform::SceneObject* smashed = Platform::Templates::Instantiate(BallTemplates::SMASHED_STATE);
        ASSERT_NE(smashed, nullptr);
        smashed->SetActive(true);
        int pieces = 0;
        for (Platform::SceneObject* piece : smashed->Children())
        {
            Platform::MeshRenderer* mesh = piece->GetComponentInChildren<Platform::MeshRenderer>();
            ASSERT_NE(mesh, nullptr);
            const glm::vec4& colour = mesh->GetMaterial().Color();
            EXPECT_NEAR(glm::length(colour - c.expected), 0.0f, 1e-3);
            ++pieces;
        }
        // Without this count, a broken state with no pieces would pass, since the loop would have
        // checked nothing.
        EXPECT_EQ(pieces, BallTemplates::SHARD_COUNT);
        // The broken ball goes by itself.
        std::weak_ptr<Platform::SceneObject> weak = smashed->weak_from_this();
        // The lifetime in seconds turned into frames, plus ten frames of margin.
        Frames(static_cast<int>(BallTemplates::SMASHED_LIFETIME * 60) + 10);
        EXPECT_TRUE(weak.expired() || weak.lock()->IsDestroyed());
    }
}

// ---- other events ----

TEST_F(PlayerBallTest, PausingDuringASmashEndsIt)
{
    BuildColumn("BBBBS");
    PlayerBall* ball = SpawnBall();
    Press();
    // Two frames are enough to start the smash, while four breakable rings make sure that it is
    // still running.
    Frames(2);
    ASSERT_TRUE(ball->IsSmashing());
    Platform::Engine::Get().RaisePause(true);
    // No frame runs between the pause and this check, so the smash has to end within the pause
    // call itself.
    EXPECT_EQ(Count("SmashEnded"), 1);
    EXPECT_FALSE(ball->IsSmashing());
    Platform::Engine::Get().RaisePause(false);
    // The second pause finds no smash running and must not send another SmashEnded, which would
    // otherwise be heard as a further finished smash.
    Platform::Engine::Get().RaisePause(true);
    EXPECT_EQ(Count("SmashEnded"), 1) << "nothing more to end";
}

TEST_F(PlayerBallTest, RestartBringsADeadBallBackAndGameStartedRunsTheRings)
{
    // Made before the ball dies, as the death sound needs the manager and its channels.
    Core::Audio::AudioManager* audio = MakeAudio();
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(audio->GetChannel(Core::Audio::AudioChannels::CHANNEL_SMASH), nullptr);
    BuildColumn("S");
    PlayerBall* ball = SpawnBall();
    Press();
    ASSERT_TRUE(RunUntil([&] { return Has("PlayerSmashed"); }));
    ASSERT_FALSE(ball->Object()->ActiveSelf());
    // The death sound plays once on its own channel.
    Core::Audio::AudioChannel* smashChannel = audio->GetChannel(Core::Audio::AudioChannels::CHANNEL_SMASH);
    EXPECT_TRUE(smashChannel->IsPlaying());
    EXPECT_EQ(smashChannel->GetCurrentClipName(), "SMASH");
    EXPECT_FALSE(smashChannel->IsLooping());
    for (int channel : {Core::Audio::AudioChannels::CHANNEL_MUSIC, Core::Audio::AudioChannels::CHANNEL_SFX,
                        Core::Audio::AudioChannels::CHANNEL_BOUNCE})
    {
        EXPECT_FALSE(audio->GetChannel(channel)->IsPlaying()) << channel;
    }

    // Works on the same ball object: the restart event reaches it although it is inactive, and
    // switches it on again.
    GameEvents::SendRestartEvent(true);
    EXPECT_TRUE(ball->Object()->ActiveSelf());
    EXPECT_FALSE(ball->IsGameOver());
    GameEvents::SendGameStartedEvent();
    // The death had set this to 0 and so stopped the rings; GameStarted and not the restart is
    // checked here for bringing it back.
    EXPECT_EQ(RingTimer::Instance()->GetSlowMo(), 1.0f);
    EXPECT_TRUE(QuestQueued("PlayXGames"));

    // It takes presses again.
    Release();
    // Gives the release of the old press its own frames. Queued together with the new press, the
    // two would be handled in one step.
    Frames(5);
    Press();
    Frames(2);
    // The log runs on through the restart, so this is the smash that ended in death plus the new
    // one.
    EXPECT_EQ(Count("SmashStarted"), 2);
}


// ---- feedback ----

TEST_F(PlayerBallTest, HapticCuesFollowTheRingsCounted)
{
    const int light = Core::HapticFeedbackManager::LIGHT_IMPACT_HAPTIC().GetId();
    const int medium = Core::HapticFeedbackManager::MEDIUM_IMPACT_HAPTIC().GetId();
    // Counts the triggers of one haptic since the last ClearEvents.
    auto triggers = [](int id) { return Platform::HapticsDevice::Count(Platform::HapticOperation::Trigger, id); };
    struct Case
    {
        std::string layout;
        bool untilDeath; // else one physics step after the press
        int lights;
        int mediums;
    };
    const Case cases[] = {
        // The scan meets the solid ring: one medium cue; contacts with nothing counted give none.
        {"S", false, 0, 1},
        {"S", true, 0, 1},
        // One ring counted: medium on the scan, on its contact and on the rescan's solid ring.
        {"BS", true, 0, 3},
        // Two counted: the first contact is light, the second medium.
        {"BBS", true, 1, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layout + (c.untilDeath ? " held" : " one step"));
        TearDown();
        SetUp();
        BuildColumn(c.layout);
        SpawnBall();
        // After the spawn and before the press, so that just the cues of this smash are counted.
        Platform::HapticsDevice::ClearEvents();
        Press();
        if (c.untilDeath)
        {
            ASSERT_TRUE(RunUntil([&] { return Has("PlayerSmashed"); }));
        }
        else
        {
            Frames(1, Platform::Time::FixedDeltaTimeExact());
        }
        EXPECT_EQ(triggers(light), c.lights);
        EXPECT_EQ(triggers(medium), c.mediums);
        // The cues are fired directly, without a preparing call to the device beforehand.
        EXPECT_EQ(Platform::HapticsDevice::Count(Platform::HapticOperation::Prepare), 0) << "never kept prepared";
    }
}

TEST_F(PlayerBallTest, HapticsStayQuietUnderAPopupAndBouncesInTheShop)
{
    // Adds nothing to the base; it is there so that ShowPopup has a concrete type to show.
    class BlockingPopup : public PopupBase
    {
    };
    constexpr const char* POPUP = "Prefabs/PopUps/BallTestPopup";
    constexpr const char* SHOP = "Prefabs/Screens/BallTestShop";
    const int light = Core::HapticFeedbackManager::LIGHT_IMPACT_HAPTIC().GetId();
    const int medium = Core::HapticFeedbackManager::MEDIUM_IMPACT_HAPTIC().GetId();
    auto triggers = [](int id) { return Platform::HapticsDevice::Count(Platform::HapticOperation::Trigger, id); };
    struct Case
    {
        const char* name;
        std::string layout;
        bool press; // else the ball only drops and bounces
        bool shop;
        bool popup;
        // The rows differ in one condition at a time. The shop silences the light cue of a bounce
        // but not the medium one of a solid scan, while a popup silences both.
        bool lightCue;
        bool mediumCue;
    };
    const Case cases[] = {
        {"bounce", "B", false, false, false, true, false},
        {"bounce in the shop", "B", false, true, false, false, false},
        {"bounce under a popup", "B", false, false, true, false, false},
        {"solid scan", "S", true, false, false, false, true},
        {"solid scan in the shop", "S", true, true, false, false, true},
        {"solid scan under a popup", "S", true, false, true, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // A popup left over from the previous row would silence this one, so the starting state is
        // checked first.
        ASSERT_FALSE(PopupBase::IsTherePopupActive());
        if (c.shop)
        {
            Platform::Templates::Register(SHOP, [](Platform::SceneObject& root) {
                // The screen id is what marks this otherwise bare screen as the shop.
                root.AddComponent<Screen>()->SetScreenID(ScreenID::SHOP_SCREEN);
            });
            ASSERT_NE(ScreenManager::Instance()->ReplaceAllScreens(SHOP), nullptr);
        }
        if (c.popup)
        {
            Platform::Templates::Register(POPUP, [](Platform::SceneObject& root) { root.AddComponent<BlockingPopup>(); });
            ASSERT_NE(PopupBase::ShowPopup<BlockingPopup>(POPUP), nullptr);
            ASSERT_TRUE(PopupBase::IsTherePopupActive());
        }
        BuildColumn(c.layout);
        PlayerBall* ball = SpawnBall();
        // Cleared after the screen and popup have been shown, so that cues from opening them
        // cannot count.
        Platform::HapticsDevice::ClearEvents();
        if (c.press)
        {
            Press();
            ASSERT_TRUE(RunUntil([&] { return Has("PlayerSmashed"); }));
        }
        else
        {
            ASSERT_TRUE(RunUntil([&] { return ball->GetBounceCount() > 0; }, 120));
        }
        EXPECT_EQ(triggers(light) > 0, c.lightCue);
        EXPECT_EQ(triggers(medium) > 0, c.mediumCue);
    }
}

TEST_F(PlayerBallTest, TheScanCountsTriggerSegmentsToo)
{
    BuildColumn("BBS");
    // Turns the whole top ring into triggers, so that the scan must count it although it would not
    // stop a body.
    for (Platform::SceneObject* segment : m_rings[0]->Object()->Children())
    {
        if (auto* collider = segment->GetComponent<Platform::Collider>())
        {
            collider->SetTrigger(true);
        }
    }
    PlayerBall* ball = SpawnBall();
    Press();
    Frames(1, Platform::Time::FixedDeltaTimeExact());
    // Both breakable rings are counted: the trigger ring on top and the ordinary one below. A scan
    // that passed over triggers would find just one.
    EXPECT_EQ(ball->GetRingsToSmash(), 2);
    ASSERT_TRUE(RunUntil([&] { return Has("PlayerSmashed"); }));
    EXPECT_EQ(Names(), (std::vector<std::string>{"SmashStarted", "RingSmashed", "RingSmashed", "PlayerSmashed"}));
}

TEST_F(PlayerBallTest, GameStartedStretchesTheBall)
{
    // Nothing below: the ball falls freely and plays nothing else.
    PlayerBall* ball = SpawnBall();
    // Lets the new ball run one frame before its resting shape is read.
    Frames(1);
    const Platform::Transform& model = ball->GetObjectModel()->GetTransform();
    EXPECT_EQ(model.LocalScale(), glm::vec3(1.0f)) << "round at rest";
    GameEvents::SendGameStartedEvent();
    Frames(2);
    EXPECT_EQ(CurrentAnim(ball), PlayerBall::ANIM_BALL_STRETCH) << "seen in the state machine the frame after";
    // The largest ratio of height to width over half a second. It starts at 1, the ratio of a
    // round ball, so passing 1.5 takes a real stretch.
    float longest = 1.0f;
    for (int i = 0; i < 30; ++i)
    {
        longest = std::max(longest, model.LocalScale().y / model.LocalScale().x);
        Frames(1);
    }
    EXPECT_GT(longest, 1.5f) << "pulled long";
    EXPECT_NEAR(model.LocalScale().y, 1.0f, 1e-4f) << "and round again";
}

} // namespace

// Stands outside the unnamed namespace but in the same source file, where the fixture's name can
// still be used.
TEST_F(PlayerBallTest, SmashesAndBouncesAreHeardThroughTheirGroups)
{
    // The asset root is shared by the whole process, so it is kept here and put back at the end
    // for the tests that follow.
    const std::filesystem::path previous = Platform::Assets::Root();
    Platform::Assets::SetRoot(std::filesystem::path(ZORBLIT_BINARY_DIR) / "assets");
    Platform::AudioOutput::SetBackend(nullptr);
    // Registers the game's own service templates in place of the silent set-up from MakeAudio, so
    // real clips and mixer groups are used.
    RegisterServiceTemplates();
    Core::Audio::AudioManager::Instantiate();
    BuildColumn("BBS");
    PlayerBall* ball = SpawnBall();
    Press();
    // Released after the second ring with a solid one next, so the smash ends and the ball goes on
    // bouncing on that ring.
    ASSERT_TRUE(RunUntil([&] { return Count("RingSmashed") >= 2; }));
    Release();
    ASSERT_TRUE(RunUntil([&] { return ball->GetBounceCount() >= 2; }));
    Frames(2);

    // Each shattered ring plays the smash sound once, sped up, through the smash group; each
    // bounce the ball's sound through the bounce group at the bounce's pitch.
    Platform::RecordingAudioBackend& recording = *Platform::AudioOutput::Recording();
    const auto smashes = recording.EventsOf(Platform::AudioEventType::Start, SmashSoundSource::CLIP);
    // ASSERT and not EXPECT, because the lines below read the first entry.
    ASSERT_EQ(smashes.size(), 2u);
    EXPECT_EQ(smashes[0].group, "Smash");
    EXPECT_GT(smashes[0].gain, 0.0f);
    const auto bounces = recording.EventsOf(Platform::AudioEventType::Start, PlayerBall::BOUNCE_CLIP);
    ASSERT_GE(bounces.size(), 2u);
    EXPECT_EQ(bounces[0].group, "Bounce");
    EXPECT_EQ(bounces[0].sourceId, ball->Object()->Id());
    // The source keeps the pitch of the latest bounce, which is the one the ball reports.
    EXPECT_FLOAT_EQ(ball->GetBounceSource()->Pitch(), ball->GetBouncePitch());
    // Looks at the recorded output itself: starting a clip is not enough, something loud enough
    // must come out.
    EXPECT_GT(recording.Peak(), 1000);

    // Effects switched off: the next bounce is silent.
    Core::Audio::AudioManager::Instance()->SetSFXEnable(false, false, false);
    // Taken after the effects are switched off, so the bounce waited for is one that began in
    // silence.
    const int bounced = ball->GetBounceCount();
    ASSERT_TRUE(RunUntil([&] { return ball->GetBounceCount() > bounced; }));
    Frames(1);
    // The clip is still started, but with a gain of zero. The last start event is therefore the
    // one to look at, not the number of events.
    EXPECT_FLOAT_EQ(recording.EventsOf(Platform::AudioEventType::Start, PlayerBall::BOUNCE_CLIP).back().gain, 0.0f);
    Platform::Assets::SetRoot(previous);
}
