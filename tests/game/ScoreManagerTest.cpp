/*
 * Plays smashes, restarts, level ends and app restarts as game events and checks what becomes of
 * the score. A ComboUI counts the rings between the start and end of a smash and has them credited
 * through AddToScore, and ScoreManager adds the credits up, saves the result and queues quest
 * events that these tests read back. The fixture keeps preferences in a temporary directory, so
 * RestartApp can tear the engine down and prove what was really stored. Tests that need points
 * must call MakeComboCounter first, because a smash alone credits nothing. The later tests watch
 * the texts that show the score and the label that rises with the points.
 */
#include "game/ComboUI.h"
#include "game/GameEvents.h"
#include "game/HoopPoint.h"
#include "game/LevelManager.h"
#include "game/ScoreDisplayer.h"
#include "game/ScoreManager.h"
#include "game/ScoreWidget.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"
#include "game/settings/ZorblitGameSettings.h"

#include "backend/Server.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectBase.h"
#include "core/JSON.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/QuestSystem.h"
#include "services/TextManager.h"
#include "ui/UIAnimator.h"

#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include "platform/Engine.h"
#include "platform/Preferences.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// The level manager without its start hook (it would build a level).
class QuietLevelManager : public LevelManager
{
protected:
    void OnStart() override {}
};

// Table tests call TearDown and SetUp at the top of each round for a fresh kernel. The calls stay
// balanced, because the test framework itself makes the first SetUp and the last TearDown.
class ScoreManagerTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        // Opened before Start, so that the save manager and the score keeper made there find the
        // stored values.
        Platform::Preferences::OpenShared(m_dir.Path());
        Start();
    }

    void TearDown() override
    {
        // The handler captures this fixture, so it is taken off the static event before the
        // fixture goes away. The preferences are closed last, after the objects that may still use
        // them are gone.
        GameEvents::AddToScore.Unsubscribe(m_amounts);
        KernelFixture::TearDown();
        Quests::QuestSystem::ResetForTesting();
        Platform::Preferences::CloseShared();
    }

    // A run of the app: the save store, the level manager and the score keeper, and a record
    // of every credit.
    void Start()
    {
        Quests::QuestSystem::ResetForTesting();
        // Called for its side effect of creating the singleton. The score keeper at the end of
        // Start reads its saved values at creation, so the store has to exist by then.
        ZorblitSaveManager::Instance();
        // The game's backend client, first, as the start-up makes it.
        ZorblitServer::Instance();
        // Creates the level manager as the quiet subclass, so that later LevelManager::Instance()
        // calls work on an object whose start hook builds nothing.
        LevelManager::GetTypedInstance<QuietLevelManager>();
        m_credits.clear();
        // Start can run several times in one test. Dropping the old subscription first keeps a
        // credit from being recorded twice.
        GameEvents::AddToScore.Unsubscribe(m_amounts);
        m_amounts = GameEvents::AddToScore.Subscribe([this](int32_t amount) { m_credits.push_back(amount); });
        ASSERT_NE(ScoreManager::Instance(), nullptr);
    }

    // The app ends (its save data written, as at every pause) and starts again.
    void RestartApp()
    {
        // Values set through SaveDataManager would be lost with the engine's reset if this pause
        // did not write them out first.
        Platform::Engine::Get().RaisePause(true);
        GameEvents::AddToScore.Unsubscribe(m_amounts);
        Platform::Engine::Get().Reset();
        // Closing and reopening the same directory makes the values travel through storage, so
        // nothing can pass merely because it was still in memory.
        Platform::Preferences::CloseShared();
        Platform::Preferences::OpenShared(m_dir.Path());
        Start();
    }

    // The settings document in force: one with this gameplay block, or none at all.
    static void UseSettings(const std::optional<std::string>& gameplayJson)
    {
        if (!gameplayJson)
        {
            return;
        }
        bool ok = false;
        JsonValue document = JSON::JsonDecode(
            R"({"object_id": "settings", "object_type": "game", "updated_on": 1, "gameplaySettings": )" +
                *gameplayJson + "}",
            ok);
        ASSERT_TRUE(ok);
        auto settings = Grovik::MakeServerObject<ZorblitGameSettings>();
        settings->ParseResponse(document.AsTable(), true);
        ASSERT_NE(Grovik::Server::Instance(), nullptr);
        // Stored under the same id that the document carries, which is where the settings manager
        // looks. The pointer comparison below proves that this very object is in force and not a
        // default one.
        Grovik::Server::Instance()->GetServerCachePointer()->SetObject("settings", settings);
        ASSERT_EQ(ZorblitGameSettingsManager::GetCurrentGameSettings(), settings);
    }

    // One smash of `rings` rings through the combo counter, as the ball and the rings raise it.
    static void Smash(int rings, bool ends = true)
    {
        GameEvents::SendSmashStartedEvent();
        for (int i = 0; i < rings; ++i)
        {
            // The ring is null because the listeners in these tests use the award flag and not the
            // ring itself.
            GameEvents::SendRingSmashedEvent(nullptr, true);
        }
        if (ends)
        {
            GameEvents::SendSmashEndedEvent();
        }
    }

    static ScoreManager& Scores() { return *ScoreManager::Instance(); }

    static std::vector<std::string> Quests()
    {
        // The function shares its name with the namespace, which is allowed: a name in front of ::
        // is looked up among namespaces and types only, so the function doesn't hide it.
        return Quests::QuestSystem::Instance()->GetQueuedEvents();
    }
    static bool QuestQueued(const std::string& name)
    {
        auto queued = Quests();
        return std::find(queued.begin(), queued.end(), name) != queued.end();
    }

    // Builds the counter by hand. The label is a child object of its own because the counter
    // switches it on and off, while the component on the root has to keep receiving events.
    ComboUI* MakeComboCounter()
    {
        // Filled while inactive, as a template is, so the counter wakes with its parts set.
        Platform::SceneObject* root = Platform::SceneObject::Create("Combo");
        root->SetActive(false);
        Platform::SceneObject* label = Platform::SceneObject::Create("ComboLabel", root);
        ComboUI::AnimateLabel(*label);
        auto* combo = root->AddComponent<ComboUI>();
        combo->SetComboObject(label);
        combo->SetComboText(label->AddComponent<Platform::Text>());
        // Activation wakes the counter, which is also the moment when it hides its label, so the
        // label must be set by now.
        root->SetActive(true);
        return combo;
    }

    // A member of the fixture, so it lives until after TearDown has closed the preferences kept
    // inside it.
    TempDir m_dir{"zorblit-score"};
    std::vector<int32_t> m_credits;
    Core::Events::SubscriptionId m_amounts = Core::Events::NO_SUBSCRIPTION;
};

// ---- points ----

TEST_F(ScoreManagerTest, ComboPointsGrowWithTheLevelAndTheTriangularNumberRoundedUp)
{
    // The rule behind the table is points = ceil(m * n * (n + 1) / 2), with m = (level index + 1)
    // * levelMultiplier. For level index 2 and multiplier 0.5, m is 1.5: two rings give 1.5 * 3 =
    // 4.5, so 5, and ten give 1.5 * 55 = 82.5, so 83.
    struct Case
    {
        int levelIndex;
        std::optional<std::string> gameplay; // none: no settings document at all
        std::vector<int> rings;
        std::vector<int32_t> points;
    };
    const Case cases[] = {
        {0, R"({"scoreSettings": {"levelMultiplier": 1}})", {1, 2, 3, 10}, {1, 3, 6, 55}},
        {2, R"({"scoreSettings": {"levelMultiplier": 0.5}})", {1, 2, 3, 10}, {2, 5, 9, 83}},
        {1, R"({"scoreSettings": {"levelMultiplier": 2.5}})", {1, 2, 4}, {5, 15, 50}},
        {4, R"({"scoreSettings": {"levelMultiplier": 0.1}})", {1, 2, 3}, {1, 2, 3}}, // m = 0.5
        // Without the score block, the gameplay block or the document: m = level index + 1.
        {2, R"({"ballSmashSpeed": 4})", {1, 2, 3}, {3, 9, 18}},
        {5, std::nullopt, {1, 2, 10}, {6, 18, 330}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.levelIndex);
        TearDown();
        SetUp();
        UseSettings(c.gameplay);
        // Sets the level index that enters the multiplier: an index of 2 counts as 3, so the very
        // first level, index 0, still earns points.
        LevelManager::Instance()->SetLevelComplete(c.levelIndex);
        MakeComboCounter();
        int total = 0;
        for (int rings : c.rings)
        {
            Smash(rings);
        }
        EXPECT_EQ(m_credits, c.points);
        for (int32_t points : c.points)
        {
            total += points;
        }
        EXPECT_EQ(Scores().score(), total);
        EXPECT_EQ(Core::Utils::SaveDataManager::GetInt("SCORE", -1), total) << "saved on every change";
        // Reading also clears the count, so a second reading must give 0. Otherwise the points of
        // one level would be reported again with the next.
        EXPECT_EQ(Scores().GetAndResetScoreThisLevel(), total);
        EXPECT_EQ(Scores().GetAndResetScoreThisLevel(), 0);
        // A combo is a smash of at least two rings. In the first row {1, 2, 3, 10} that makes
        // three combos, while the taps count all four smashes.
        int combos = static_cast<int>(std::count_if(c.rings.begin(), c.rings.end(), [](int n) { return n >= 2; }));
        EXPECT_EQ(Scores().GetAndResetNumberOfCombos(), combos);
        EXPECT_EQ(Scores().GetAndResetNumberOfCombos(), 0);
        EXPECT_EQ(Scores().GetTapsThisRun(), static_cast<int>(c.rings.size()));
    }
}

TEST_F(ScoreManagerTest, PointsAndScoresStopAtTheLargestInt)
{
    struct Case
    {
        int rings;
        float multiplier;
        int points;
    };
    // No rings, or a negative count, give 0. A fraction is rounded up, so 0.2 gives 1, and results
    // too large for an int stop at INT_MAX: 70000 rings would be 2450035000 points. A negative
    // multiplier isn't clamped and gives -3 for two rings.
    const Case cases[] = {
        {0, 1.0f, 0},
        {-3, 1.0f, 0},
        {1, 0.2f, 1},
        {1, 1e12f, INT_MAX},
        {70000, 1.0f, INT_MAX}, // 70000 * 70001 / 2 is past the largest int
        {2, -1.0f, -3},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ScoreManager::PointsFor(c.rings, c.multiplier), c.points) << c.rings << " x " << c.multiplier;
    }

    // A running score near the top stays there, and so does the level's count.
    Core::Utils::SaveDataManager::SetInt("SCORE", INT_MAX - 1);
    // Setting the key changes the store alone. The score keeper takes the value over when it is
    // created again, hence the restart.
    RestartApp();
    MakeComboCounter();
    Smash(3);
    // The credit itself is passed on in full as 6. It is the sum, INT_MAX - 1 + 6, that has to
    // stop at the top instead of wrapping to a negative score.
    EXPECT_EQ(m_credits, (std::vector<int32_t>{6}));
    EXPECT_EQ(Scores().score(), INT_MAX);
    EXPECT_EQ(Core::Utils::SaveDataManager::GetInt("SCORE", 0), INT_MAX);
    Smash(1);
    EXPECT_EQ(Scores().score(), INT_MAX);
    // The level's count began at zero with the restart and adds the credits in full, 6 + 1 = 7,
    // although the running score could rise by just 1.
    EXPECT_EQ(Scores().GetAndResetScoreThisLevel(), 7);
    GameEvents::SendRestartEvent(true);
    EXPECT_EQ(Scores().bestScore(), INT_MAX);
    EXPECT_TRUE(Scores().WasThatGameAHighScore());
}

// Follows one counter through an empty smash, a single ring, a combo, a fatal smash and rings
// without an award. The steps build on each other: the credits are compared as one growing list.
TEST_F(ScoreManagerTest, TheComboCounterCreditsFinishedSmashesOnly)
{
    ComboUI* combo = MakeComboCounter();
    Platform::SceneObject* label = combo->GetComboObject();
    EXPECT_FALSE(label->ActiveSelf()) << "hidden when the counter is created";

    // Nothing smashed: nothing credited, nothing reported.
    Smash(0);
    EXPECT_TRUE(m_credits.empty());
    EXPECT_TRUE(Quests().empty());

    // One ring: "x1", still hidden.
    Smash(1);
    EXPECT_EQ(combo->GetComboText()->GetText(), "x1");
    EXPECT_FALSE(label->ActiveSelf());
    // The whole queue is compared, so this also shows that the empty smash before it reported
    // nothing.
    EXPECT_EQ(Quests(), (std::vector<std::string>{"BreakXHoops", "BreakXHoopsAtOnce"}));

    // Three rings: shown, with its animation.
    Smash(3);
    EXPECT_EQ(combo->GetComboText()->GetText(), "x3");
    EXPECT_TRUE(label->ActiveSelf());
    // The animator needs frames to take up the new state. Two are few enough that the label is
    // still small when its scale is read.
    Frames(2);
    EXPECT_EQ(label->GetComponent<UIAnimator>()->GetCurrentAnim(), ComboUI::ANIM_COMBOIN);
    // It pops in (small, then a little past its size), shows, and fades out by the end.
    const Platform::Transform& pose = label->GetTransform();
    Platform::Text* text = combo->GetComboText();
    EXPECT_LT(pose.LocalScale().x, 0.5f);
    float biggest = 0.0f;
    float clearest = 0.0f;
    // Collects the largest scale and alpha over half a second instead of testing one chosen frame,
    // so small changes in the animation's timing don't break the test. A peak above 1.02 proves
    // that the label overshoots its normal size.
    for (int i = 0; i < 30; ++i)
    {
        biggest = std::max(biggest, pose.LocalScale().x);
        clearest = std::max(clearest, text->Color().a);
        Frames(1);
    }
    EXPECT_GT(biggest, 1.02f);
    EXPECT_FLOAT_EQ(clearest, 1.0f);
    Frames(30);
    EXPECT_FLOAT_EQ(text->Color().a, 0.0f) << "faded out";
    EXPECT_TRUE(label->GetComponent<UIAnimator>()->ActiveAnimHasFinished());

    // A fatal smash raises no SmashEnded: its rings are dropped at the next start.
    Smash(4, false);
    // If the four dropped rings were still counted, this smash would have five and be worth 15
    // points. The credit of 1 proves that the count starts again with each smash.
    Smash(1);
    EXPECT_EQ(m_credits, (std::vector<int32_t>{1, 6, 1}));
    // Rings shattered outside a smash's count (awardPoints false) never count.
    GameEvents::SendSmashStartedEvent();
    GameEvents::SendRingSmashedEvent(nullptr, false);
    GameEvents::SendSmashEndedEvent();
    EXPECT_EQ(m_credits.size(), 3u);

    GameEvents::SendGameOverEvent();
    EXPECT_FALSE(label->ActiveSelf());
}

// ---- restarts and the best score ----

TEST_F(ScoreManagerTest, RestartKeepsTheBestScore)
{
    struct Case
    {
        const char* name;
        int score;
        int best;
        bool playerDied;
        int bestAfter;
        int scoreAfter;
        bool highScore;
    };
    // The rows give the rule: a game is a high score if its score is above zero and at least the
    // best so far. That is why 100 against 100 counts and 0 against 0 does not. The score returns
    // to 0 only if the player died.
    const Case cases[] = {
        {"a new record, then death", 120, 100, true, 120, 0, true},
        {"a tie counts", 100, 100, true, 100, 0, true},
        {"below the record", 50, 100, true, 100, 0, false},
        {"nothing scored", 0, 0, true, 0, 0, false},
        {"a completed level carries the score on", 120, 100, false, 120, 120, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Both keys are written in each round, so no row depends on what an earlier one left in
        // the shared directory.
        Core::Utils::SaveDataManager::SetInt("HIGH_SCORE", c.best);
        Core::Utils::SaveDataManager::SetInt("SCORE", c.score);
        RestartApp();
        ASSERT_EQ(Scores().score(), c.score);
        ASSERT_EQ(Scores().bestScore(), c.best);

        int updated = 0;
        // The handler refers to a local of this round and is removed straight after the one event
        // it has to count.
        auto id = GameEvents::GameOverScoreUpdated.Subscribe([&] { ++updated; });
        GameEvents::SendRestartEvent(c.playerDied);
        GameEvents::GameOverScoreUpdated.Unsubscribe(id);

        EXPECT_EQ(updated, 1);
        EXPECT_EQ(Scores().bestScore(), c.bestAfter);
        EXPECT_EQ(Scores().score(), c.scoreAfter);
        EXPECT_EQ(Scores().WasThatGameAHighScore(), c.highScore);
        // The answer is cleared by reading it, so a second reader gets false even after a record.
        EXPECT_FALSE(Scores().WasThatGameAHighScore()) << "answered once";
        EXPECT_TRUE(QuestQueued("ScoreX"));

        // Both survive the next start of the app.
        RestartApp();
        EXPECT_EQ(Scores().bestScore(), c.bestAfter);
        EXPECT_EQ(Scores().score(), c.scoreAfter);
    }
}

// Passing the best score during a run doesn't change it yet: it stays 0 while the score is 6 and
// is brought up to date by the restart event. The app restart in between shows that a record isn't
// lost if the app closes before that event.
TEST_F(ScoreManagerTest, ARecordReachedMidRunBecomesTheBestScoreAtTheRestart)
{
    MakeComboCounter();
    Smash(3);
    EXPECT_EQ(Scores().score(), 6);
    EXPECT_EQ(Scores().bestScore(), 0);
    RestartApp();
    EXPECT_EQ(Scores().score(), 6) << "the running score survives the app's restart";
    EXPECT_EQ(Scores().bestScore(), 0);
    GameEvents::SendRestartEvent(true);
    EXPECT_EQ(Scores().bestScore(), 6);
    RestartApp();
    EXPECT_EQ(Scores().bestScore(), 6);
    EXPECT_EQ(Scores().score(), 0);
}

TEST_F(ScoreManagerTest, LevelCompleteReportsCombosAndTaps)
{
    struct Case
    {
        std::vector<int> smashes;
        bool noCombos;
    };
    // A level finished without a single smash also counts as finished without combos. In {1, 2}
    // the second smash has two rings, and one combo is enough to keep the quest event from being
    // queued.
    const Case cases[] = {
        {{}, true},
        {{1, 1, 1}, true},
        {{1, 2}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.smashes.size());
        TearDown();
        SetUp();
        MakeComboCounter();
        for (int rings : c.smashes)
        {
            Smash(rings);
        }
        EXPECT_EQ(Scores().GetTapsThisRun(), static_cast<int>(c.smashes.size()));
        GameEvents::SendLevelCompleteEvent();
        EXPECT_EQ(QuestQueued("FinishWithNoCombos"), c.noCombos);
        // The tap report must come last in the queue, after the optional report about combos.
        EXPECT_EQ(Quests().back(), "CompleteWithXTaps");
        // A restart starts the counts again.
        GameEvents::SendRestartEvent(false);
        // The restart here follows a completed level, not a death, so the taps are cleared even in
        // the case where the score is carried on.
        EXPECT_EQ(Scores().GetTapsThisRun(), 0);
    }
}

// ---- displays ----

TEST_F(ScoreManagerTest, DisplaysFollowTheScore)
{
    Core::Utils::SaveDataManager::SetInt("HIGH_SCORE", 40);
    RestartApp();

    struct Case
    {
        bool best;
        std::string format;
        std::string expected; // with score 6, best 40
    };
    // An empty format shows the bare number. In the last row the two exact {0} become 40, while
    // {1}, {0:D5} and %s stay as they are.
    const Case cases[] = {
        {false, "", "6"},
        {true, "", "40"},
        {false, "Score {0}", "Score 6"},
        // Only the literal placeholder is replaced: nothing else in a format means anything.
        {true, "{0} / {1} / {0:D5} / %s%n / {0}", "40 / {1} / {0:D5} / %s%n / 40"},
    };
    MakeComboCounter();
    std::vector<Platform::Text*> texts;
    for (const Case& c : cases)
    {
        Platform::SceneObject* object = Platform::SceneObject::Create("Display");
        auto* text = object->AddComponent<Platform::Text>();
        auto* display = object->AddComponent<ScoreDisplayer>();
        display->SetText(text);
        display->SetIsBestScore(c.best);
        display->SetFormatString(c.format);
        texts.push_back(text);
    }
    // Worth 6 points, which is below the best of 40, so the two kinds of display have to show
    // different numbers.
    Smash(3);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(texts[i]->GetText(), cases[i].expected) << i;
    }
    GameEvents::SendRestartEvent(true);
    EXPECT_EQ(texts[0]->GetText(), "0");
    // The score falls back to 0 after the death, while the best keeps its 40 because 6 did not
    // beat it.
    EXPECT_EQ(texts[1]->GetText(), "40");
}

TEST_F(ScoreManagerTest, ScoreWidgetHidesTheBestScoreDuringARun)
{
    Core::Utils::SaveDataManager::SetInt("HIGH_SCORE", 40);
    RestartApp();
    MakeComboCounter();
    Platform::SceneObject* root = Platform::SceneObject::Create("ScoreWidget");
    auto* current = Platform::SceneObject::Create("Current", root)->AddComponent<Platform::Text>();
    auto* best = Platform::SceneObject::Create("Best", root)->AddComponent<Platform::Text>();
    root->AddComponent<ScoreWidget>()->SetTexts(current, best);
    // One frame lets the new widget start and fill in its texts before they are compared.
    Frames(1);
    // No language is loaded here, so the best-score text is the lookup's fallback filled in.
    std::string bestText =
        ScoreDisplayer::FillNumber(Core::Localisation::TextManager::Get(ScoreWidget::BEST_TEXT_KEY), 40);
    EXPECT_EQ(best->GetText(), bestText);
    EXPECT_EQ(current->GetText(), "0");

    // From the start of a run until the restart the best score stays hidden. The check is repeated
    // after a smash, because an update of the score must not bring it back.
    GameEvents::SendStartPressed();
    EXPECT_FALSE(best->Object()->ActiveSelf());
    Smash(2);
    EXPECT_EQ(current->GetText(), "3");
    EXPECT_FALSE(best->Object()->ActiveSelf());
    GameEvents::SendRestartEvent(true);
    EXPECT_TRUE(best->Object()->ActiveSelf());
    EXPECT_EQ(current->GetText(), "0");
}

TEST_F(ScoreManagerTest, HoopPointShowsThePointsRisesAndGoes)
{
    HoopPoint::RegisterTemplate();
    Platform::RectTransform* spawn = Platform::RectTransform::Create("Spawn", nullptr);
    Platform::SceneObject* object = Platform::Templates::Instantiate(HoopPoint::PREFAB_NAME, spawn->Object());
    ASSERT_NE(object, nullptr);
    // Placed after Instantiate and before Config, so the animation has to start from this position
    // and not from the template's own.
    Platform::RectTransform::Ensure(*object).SetAnchoredPosition({30.0f, 200.0f});
    HoopPoint* label = object->GetComponent<HoopPoint>();
    label->Config(12);
    Platform::Text* text = label->GetPointText();
    EXPECT_EQ(text->GetText(), "+12");
    // The label destroys itself, so its end is checked through a weak pointer. It may be freed
    // already or just marked as destroyed, and both count as gone.
    std::weak_ptr<Platform::SceneObject> weak = object->weak_from_this();

    // Rising from where it was put, and fading out on the way.
    float highest = 0.0f;
    float faintest = 1.0f;
    glm::vec3 position(0.0f);
    // The limit of 80 frames ends the loop even if the label never goes, and the check below then
    // fails instead of the test hanging.
    for (int frame = 0; frame < 80 && !object->IsDestroyed(); ++frame)
    {
        Frames(1);
        if (!object->IsDestroyed())
        {
            position = object->GetTransform().LocalPosition();
            highest = std::max(highest, position.y);
            faintest = std::min(faintest, text->Color().a);
        }
    }
    EXPECT_TRUE(weak.expired() || weak.lock()->IsDestroyed()) << "gone when the state ends";
    // The last position seen before the label goes may lie a little short of the full rise, hence
    // the tolerance of one unit.
    EXPECT_NEAR(highest, 200.0f + HoopPoint::RISE, 1.0f);
    EXPECT_FLOAT_EQ(position.x, 30.0f) << "straight up";
    EXPECT_LT(faintest, 0.05f);

    // Without an animator there is nothing to wait for.
    Platform::SceneObject* bare = Platform::SceneObject::Create("HoopPoint");
    auto* bareText = bare->AddComponent<Platform::Text>();
    auto* bareLabel = bare->AddComponent<HoopPoint>();
    // With no animator no state can end and trigger the removal, so Config must destroy the object
    // itself or the label would stay on screen. The text is still set first.
    bareLabel->SetParts(nullptr, bareText);
    bareLabel->Config(3);
    EXPECT_EQ(bareText->GetText(), "+3");
    EXPECT_TRUE(bare->IsDestroyed());
}

// Needs no fixture, because FillNumber is a static function that works on its arguments alone.
TEST(ScoreDisplayerTest, FillNumberReplacesOnlyTheLiteralPlaceholder)
{
    struct Case
    {
        std::string format;
        long long number;
        std::string expected;
    };
    // Repeated placeholders are each replaced, and doubled braces are no escape: in {{0}} the
    // inner {0} becomes 1 and the outer pair stays. A space or an extra digit inside the braces
    // prevents a match. 2147483648 is one more than the largest int and shows that the number
    // isn't narrowed on the way.
    const Case cases[] = {
        {"", 5, ""},
        {"{0}", -12, "-12"},
        {"{0}{0}", 7, "77"},
        {"{{0}}", 1, "{1}"},
        {"{0 } {00} {1}", 3, "{0 } {00} {1}"},
        {"%d %s {0}", 2147483648LL, "%d %s 2147483648"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ScoreDisplayer::FillNumber(c.format, c.number), c.expected) << c.format;
    }
}

} // namespace
