/*
 * Boots the game's start-up driver in a test engine and checks its init steps, its start actions,
 * its day count and its handling of quest events. Creating the driver runs the init steps at once,
 * and the first frame runs the start actions, so the tests that need only the steps call no frame.
 * The templates record what they saw into a file-wide probe, a log listener collects the step and
 * action names in order, and the clock is a variable the tests move by hand. A test can end one
 * run and boot another on the same stored data, which shows what survives a restart.
 */
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include "ads/AdsManager.h"
#include "ads/CrossPromotionInterstitialPopup.h"
#include "ads/Dispatcher.h"
#include "core/Date.h"
#include "core/events/QuestEvents.h"
#include "core/savedata/BucketBase.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameSettingsManager.h"
#include "game/LevelManager.h"
#include "game/ZorblitBootstrap.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitSaveManager.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "meta/MutationHistoryManager.h"
#include "meta/Quest.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/ObjectiveWaitEvent.h"
#include "meta/QuestSystem.h"
#include "meta/SubQuest.h"
#include "meta/ZorblitThemeUtils.h"
#include "services/AudioChannel.h"
#include "services/AudioClips.h"
#include "services/AudioManager.h"
#include "services/GDPRData.h"
#include "services/RateAppManager.h"
#include "services/ServiceTemplates.h"
#include "ui/Screen.h"
#include "ui/ScreenManager.h"

#include "platform/App.h"
#include "platform/CredentialStore.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/SceneObject.h"
#include "platform/SocialSdk.h"
#include "platform/Templates.h"

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using Core::Utils::SaveDataManager;
using namespace Platform;

namespace
{

// Milliseconds, the unit of g_now and of the stored LAST_DAY_PLAYED: a DAY is 86,400,000.
constexpr int64_t HOUR = 3'600'000;
constexpr int64_t DAY = 24 * HOUR;
constexpr const char* START_SCREEN_TEMPLATE = "Prefabs/Screens/StartScreen";
constexpr const char* AUDIO_TEMPLATE = "Prefabs/AudioManager";

// The time the game's clock returns in these tests. SetUp does not put it back, so a test that
// moves it must restore it before it ends, or the tests after it start at another time.
int64_t g_now = 1'700'000'000'000;

// What the start screen saw of the rest of the start when it was built.
struct StartScreenProbe
{
    // Counts builds rather than noting one, so a start that runs twice shows as 2.
    int built = 0;
    bool levelManagerExisted = false;
    bool musicPlaying = false;
    int daysPlayed = -1;
    bool themeUtilsExisted = false;
};
// File-wide because the start screen's template captures nothing and has to write somewhere the
// tests can read. SetUp clears it, but Restart does not, so its build count runs on across
// restarts within a test.
StartScreenProbe g_probe;

// Searches the engine for the component instead of going through AudioManager::Instance(). With no
// audio manager, or no channel 1, the answer is false.
bool MusicPlaying()
{
    auto* audio = Engine::Get().FindComponentOfType<Core::Audio::AudioManager>();
    Core::Audio::AudioChannel* music = audio != nullptr ? audio->GetChannel(1) : nullptr;
    return music != nullptr && music->IsPlaying();
}

// Sets the process's time zone for one test and restores the one before.
class ScopedTimeZone
{
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may not outlive a change to the environment. tzset makes the C library's time functions take
    // up the new zone.
    explicit ScopedTimeZone(const char* zone)
    {
        if (const char* old = std::getenv("TZ"))
        {
            m_old = old;
        }
        setenv("TZ", zone, 1);
        tzset();
    }
    // A TZ that was unset is removed again rather than set to an empty text, since the C library
    // treats the two differently.
    ~ScopedTimeZone()
    {
        if (m_old)
        {
            setenv("TZ", m_old->c_str(), 1);
        }
        else
        {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

// Gives each test a temporary device of its own: data directory, preferences and credential store,
// with the network reported as unreachable unless the test says otherwise.
class ZorblitBootstrapTest : public KernelFixture
{
protected:
    // The data path, the stores and the clock are in place before a test can boot the driver, so
    // the start-up reads and writes only the temporary directory and the test's time.
    void SetUp() override
    {
        KernelFixture::SetUp();
        ResetStatics();
        m_dir = std::make_unique<TempDir>("zorblit-start");
        App::SetDataPath(m_dir->Path());
        App::OverrideReachability(NetworkReachability::NotReachable);
        Preferences::OpenShared(m_dir->Path());
        CredentialStore::OpenShared(m_dir->Path());
        Core::Utils::Date::SetClockForTesting([] { return g_now; });
        g_probe = StartScreenProbe();
        RegisterTemplates();
        // The listener holds this fixture's address, so TearDown has to remove it while m_log
        // still exists.
        m_listener = Log::AddListener([this](LogLevel, const std::string& line) { m_log.push_back(line); });
    }
    void TearDown() override
    {
        Log::RemoveListener(m_listener);
        KernelFixture::TearDown();
        Templates::Unregister(START_SCREEN_TEMPLATE);
        Templates::Unregister(AUDIO_TEMPLATE);
        // Only one test registers this template, and its function refers to that test's local
        // variables, so it must not stay registered once the test body has returned.
        Templates::Unregister("Prefabs/TestGameAudio");
        ResetStatics();
        Core::Utils::Date::ResetClockForTesting();
        Preferences::CloseShared();
        CredentialStore::CloseShared();
        // The directory goes last, after the preferences and the credential store that live in it
        // have been closed.
        m_dir.reset();
    }

    // State that lives outside the engine and so is cleared by hand. SetUp and TearDown use it to
    // keep the tests apart, and Restart uses it to imitate a new process.
    static void ResetStatics()
    {
        Quests::QuestSystem::ResetForTesting();
        Core::Audio::AudioClips::ResetForTesting();
        CrossPromotionInterstitialPopup::ResetForTesting();
        ZorblitBootstrap::ResetAnalyticsSdkForTesting();
        Core::Analytics::Dispatcher::ClearSentEvents();
        SocialSdk::ResetForTesting();
    }

    // An audio manager with the music at clip 12, and a start screen that records what had
    // happened before it.
    void RegisterTemplates()
    {
        // Thirteen clips give the indexes 0 to 12, just enough for clip 12 to exist. Only that one
        // is named "BGM", so a test can tell by the playing clip's name that the right index was
        // chosen.
        Templates::Register(AUDIO_TEMPLATE, [](SceneObject& root) {
            auto* manager = root.AddComponent<Core::Audio::AudioManager>();
            manager->SetAudioMixer(CreateGameAudioMixer());
            std::vector<Core::Audio::AudioClipReference> clips;
            for (int i = 0; i < 13; ++i)
            {
                Core::Audio::AudioClipReference clip("CLIP_" + std::to_string(i));
                clip.audioClip = Core::Audio::AudioClip::Silent(i == 12 ? "BGM" : "CLIP_" + std::to_string(i), 60.0);
                clips.push_back(clip);
            }
            manager->SetAudioClips(std::make_shared<Core::Audio::AudioClipGroup>(std::move(clips)));
        });
        Templates::Register(START_SCREEN_TEMPLATE, [](SceneObject& root) {
            // The probe is filled while the screen is being built, so it shows the state at that
            // point of the start and not the state after it.
            root.AddComponent<Screen>()->SetScreenID(ScreenID::START_SCREEN);
            ++g_probe.built;
            g_probe.levelManagerExisted = LevelManager::IsInitialised();
            g_probe.musicPlaying = MusicPlaying();
            // The fallback of -1 tells a count that was not stored yet from a stored 0.
            g_probe.daysPlayed = SaveDataManager::GetInt(ZorblitBootstrap::NUMBER_OF_DAYS_PLAYED, -1);
            g_probe.themeUtilsExisted = ZorblitThemeUtils::IsInitialised();
        });
    }

    // Creates the driver as a scene would. The object stays inactive until the canvas, the consent
    // data and the audio template are set, because activating it first would run the init steps
    // without them. The init steps have run when this returns; the start actions wait for the
    // first frame.
    ZorblitBootstrap* Boot(const std::string& audioTemplate = {})
    {
        SceneObject* canvas = SceneObject::Create("Canvas");
        SceneObject* object = SceneObject::Create("Bootstrap");
        object->SetActive(false);
        auto* driver = object->AddComponent<ZorblitBootstrap>();
        driver->SetCanvas(canvas);
        driver->SetGDPRData(&m_consent);
        driver->SetAudioManagerTemplate(audioTemplate);
        object->SetActive(true);
        return driver;
    }

    // A new run of the app on the same device: the store is written, the scene goes.
    void Restart()
    {
        // Saving comes first, while the save manager and its values still exist; after the
        // engine's reset there would be nothing left to write. The preferences stay open on the
        // same directory, which is what makes the next boot the same device.
        SaveDataManager::Instance()->Save(false);
        Engine::Get().Reset();
        App::ResetForTesting();
        // Set again after the app's reset, so the second run is offline like the first.
        App::OverrideReachability(NetworkReachability::NotReachable);
        ResetStatics();
    }

    // The pointers do not own the events: use them before anything more is sent or the list is
    // cleared.
    static std::vector<const Core::Analytics::Dispatcher::SentEvent*> Sent(const std::string& name)
    {
        std::vector<const Core::Analytics::Dispatcher::SentEvent*> found;
        for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
        {
            if (event.name == name)
            {
                found.push_back(&event);
            }
        }
        return found;
    }

    // Counts exact name matches in the current quest system's queue. The queue keeps earlier
    // events, so a test that triggers several compares the count before and after.
    static int QueuedObjectiveEvents(const std::string& name)
    {
        int count = 0;
        for (const std::string& queued : Quests::QuestSystem::Instance()->GetQueuedEvents())
        {
            count += queued == name ? 1 : 0;
        }
        return count;
    }

    // The prefix may stand anywhere in the line, and what follows it is returned in logging order:
    // a line ending in "Start action PlayMusic" gives "PlayMusic".
    std::vector<std::string> LoggedWithPrefix(const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (const std::string& line : m_log)
        {
            size_t at = line.find(prefix);
            if (at != std::string::npos)
            {
                names.push_back(line.substr(at + prefix.size()));
            }
        }
        return names;
    }

    // Looks for the lower-case word in lines of every level, so one step reported as failed is
    // enough.
    bool LoggedFailure() const
    {
        for (const std::string& line : m_log)
        {
            if (line.find("failed") != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<TempDir> m_dir;
    // The driver is given this member's address, so it has to outlive the driver.
    GDPRData m_consent;
    uint64_t m_listener = 0;
    std::vector<std::string> m_log;
};

std::shared_ptr<Quests::Quest> MakeQuest(const std::string& id, const std::string& name)
{
    return std::make_shared<Quests::Quest>(id, name);
}

TEST_F(ZorblitBootstrapTest, GameStepsAreAppendedAfterTheDriversListAndRunInOrder)
{
    int copies = 0;
    SceneObject* copyParent = nullptr;
    Templates::Register("Prefabs/TestGameAudio", [&](SceneObject& root) {
        ++copies;
        copyParent = root.Parent();
    });
    ZorblitBootstrap* driver = Boot("Prefabs/TestGameAudio");

    const auto& list = driver->GetInitList();
    // Indexes 0 to 27 come before the three game steps at 28, 29 and 30, which makes 31. A step
    // added to or taken from the list moves these numbers.
    ASSERT_EQ(list.size(), 31u);
    EXPECT_EQ(list[27].name, "InitRandomAIName");
    EXPECT_EQ(list[28].name, "InitQuestSystem");
    EXPECT_EQ(list[29].name, "InitAudioManager");
    EXPECT_EQ(list[30].name, "InitPaletteManager");
    std::vector<std::string> ran = LoggedWithPrefix("Start-up step ");
    // Guards the end() - 3 below, which would point before the list if fewer steps had been
    // logged.
    ASSERT_GE(ran.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(ran.end() - 3, ran.end()),
              (std::vector<std::string>{"InitQuestSystem", "InitAudioManager", "InitPaletteManager"}));
    EXPECT_FALSE(LoggedFailure());

    // The audio manager's template is copied once, at the scene root.
    EXPECT_EQ(copies, 1);
    // The variable starts as null as well, so this says something only together with the count of
    // one copy above.
    EXPECT_EQ(copyParent, nullptr);
    // The palette manager runs as the game's class.
    EXPECT_NE(Engine::Get().FindComponentOfType<ZorblitPaletteManager>(), nullptr);
}

TEST_F(ZorblitBootstrapTest, NoAudioManagerTemplateCopiesNothing)
{
    Boot("");
    EXPECT_EQ(Engine::Get().FindComponentsOfType<Core::Audio::AudioManager>().size(), 1u); // step 10's only
    EXPECT_FALSE(LoggedFailure());
}

TEST_F(ZorblitBootstrapTest, OverriddenStepsMakeTheGamesSingletonsAndRules)
{
    Boot();
    // Instance() hands out the base type, so a cast that is not null proves the object is the
    // game's own class.
    EXPECT_NE(dynamic_cast<ZorblitSaveManager*>(SaveDataManager::Instance()), nullptr);
    EXPECT_NE(dynamic_cast<ZorblitGameSettingsManager*>(GameSettingsManager::Instance()), nullptr);
    EXPECT_EQ(CrossPromotionInterstitialPopup::GetInterstitialLocation(), "Interstitial");
    EXPECT_EQ(CrossPromotionInterstitialPopup::GetBootLocation(), "Boot");
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    EXPECT_TRUE(ads->AreBannerAdsEnabled());
    EXPECT_TRUE(ads->HasCanShowIntersitialAtLocationDelegate());
}

TEST_F(ZorblitBootstrapTest, StartRunsLevelsScreenMusicPromotionDaysRatePromptAndSkinsInOrder)
{
    // Overrides the offline default of SetUp before the driver boots, so the whole start runs with
    // a network.
    App::OverrideReachability(NetworkReachability::ReachableViaLocalAreaNetwork);
    Boot();
    EXPECT_EQ(g_probe.built, 0); // nothing of the start before the engine starts the driver
    Frames(1);

    // Compares the whole list, so a missing, extra or swapped action fails here.
    EXPECT_EQ(LoggedWithPrefix("Start action "),
              (std::vector<std::string>{"FetchLevels", "PushStartScreen", "PlayMusic",
                                        "TryShowBootPromotionInterstitial", "CheckNumberOfDaysPlayed",
                                        "SetRatePopupScreen", "ZorblitThemeUtils", "InitAnalyticsSdk"}));
    EXPECT_FALSE(LoggedFailure());

    // When the start screen was built the levels were asked for and nothing later had run.
    EXPECT_EQ(g_probe.built, 1);
    EXPECT_TRUE(g_probe.levelManagerExisted);
    EXPECT_FALSE(g_probe.musicPlaying);
    // The screen is pushed by the second action and the days are counted by the fifth, so the
    // probe still got its fallback.
    EXPECT_EQ(g_probe.daysPlayed, -1);
    EXPECT_FALSE(g_probe.themeUtilsExisted);

    Screen* top = ScreenManager::Instance()->GetCurrentScreen();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetScreenID(), ScreenID::START_SCREEN);

    auto* audio = Core::Audio::AudioManager::Instance();
    Core::Audio::AudioChannel* music = audio->GetChannel(1);
    ASSERT_NE(music, nullptr);
    EXPECT_TRUE(music->IsPlaying());
    EXPECT_TRUE(music->IsLooping());
    // "BGM" is the name of clip 12 alone; any other index would give a name such as "CLIP_0".
    EXPECT_EQ(music->GetCurrentClipName(), "BGM");

    EXPECT_TRUE(CrossPromotionInterstitialPopup::IsBootPromotionDecided());
    EXPECT_EQ(SaveDataManager::GetInt(ZorblitBootstrap::NUMBER_OF_DAYS_PLAYED), 1);
    EXPECT_EQ(RateAppManager::Instance()->GetPopupScreen(), ScreenID::START_SCREEN);
    EXPECT_TRUE(ZorblitThemeUtils::IsInitialised());
    EXPECT_TRUE(ZorblitBootstrap::IsAnalyticsSdkStarted());

    // The start runs once per run, not per frame.
    Frames(3);
    // One build after four frames in all.
    EXPECT_EQ(g_probe.built, 1);
    EXPECT_EQ(ScreenManager::Instance()->GetScreenStackCount(), 1);
}

TEST_F(ZorblitBootstrapTest, ASecondDriverRunsNoStartOfItsOwn)
{
    ZorblitBootstrap* first = Boot();
    Frames(1);
    ASSERT_EQ(g_probe.built, 1);
    // Taken as the baseline because the log keeps the first driver's actions; the second driver
    // must add none to them.
    const size_t startsLogged = LoggedWithPrefix("Start action ").size();

    ZorblitBootstrap* second = Boot();
    Frames(2);
    EXPECT_NE(second, first);
    EXPECT_EQ(g_probe.built, 1);
    EXPECT_EQ(LoggedWithPrefix("Start action ").size(), startsLogged);
    EXPECT_EQ(ScreenManager::Instance()->GetScreenStackCount(), 1);
    EXPECT_EQ(SaveDataManager::GetInt(ZorblitBootstrap::NUMBER_OF_DAYS_PLAYED), 1);
    // A second count would have queued a second event, even if the stored number had stayed at 1.
    EXPECT_EQ(QueuedObjectiveEvents("PlayXDays"), 1);
}

TEST_F(ZorblitBootstrapTest, TheGamesSavedKeysLiveInTheirBuckets)
{
    Boot();
    const std::pair<const char*, const char*> keys[] = {
        {ZorblitBootstrap::NUMBER_OF_DAYS_PLAYED, "BUCKET_PROGRESS"},
        {ZorblitBootstrap::LAST_DAY_PLAYED, "BUCKET_PROGRESS"},
        {ZorblitBootstrap::NEW_COMPLETED_MISSIONS_COUNT, "BUCKET_GAMEPLAY"},
        {ZorblitBootstrap::NEW_COMPLETED_MISSIONS, "BUCKET_GAMEPLAY"},
    };
    for (const auto& [key, bucket] : keys)
    {
        // No frame has run, so the start actions have not counted a day yet: the lookup depends on
        // the keys' registration and not on stored values.
        Core::Utils::BucketBase* found = SaveDataManager::Instance()->GetBucketForKey(key);
        ASSERT_NE(found, nullptr) << key;
        EXPECT_EQ(found->GetBucketKey(), bucket) << key;
    }
}

TEST_F(ZorblitBootstrapTest, FirstStartCountsOneDayAndALaterStartAfterADayCountsOneMore)
{
    const int64_t firstStart = g_now;
    Boot();
    Frames(1);
    EXPECT_EQ(SaveDataManager::GetInt(ZorblitBootstrap::NUMBER_OF_DAYS_PLAYED), 1);
    EXPECT_EQ(SaveDataManager::GetLong(ZorblitBootstrap::LAST_DAY_PLAYED), firstStart);
    EXPECT_EQ(QueuedObjectiveEvents("PlayXDays"), 1);

    // A resume is no start: nothing is counted.
    g_now = firstStart + 30 * HOUR;
    // The clock already stands 30 hours on, more than a full day, so a day check made on resume
    // would raise the count to 2.
    App::Pause();
    App::Resume();
    Frames(1);
    EXPECT_EQ(SaveDataManager::GetInt(ZorblitBootstrap::NUMBER_OF_DAYS_PLAYED), 1);

    // The next run of the app, on the same device, reads the stored count back.
    Restart();
    Boot();
    Frames(1);
    // The stored time is still that of the first start, 30 hours back, so this start adds one to
    // the stored 1.
    EXPECT_EQ(SaveDataManager::GetInt(ZorblitBootstrap::NUMBER_OF_DAYS_PLAYED), 2);
    EXPECT_EQ(SaveDataManager::GetLong(ZorblitBootstrap::LAST_DAY_PLAYED), g_now);
    // One again and not two, because Restart cleared the quest system along with the first run's
    // event.
    EXPECT_EQ(QueuedObjectiveEvents("PlayXDays"), 1);
    // Puts the shared clock back for the tests that follow.
    g_now = firstStart;
}

TEST_F(ZorblitBootstrapTest, ADayIsCountedOnceAFullDayPassedWhateverTheTimeZone)
{
    // The boot and the first frame do the start's own count. The cases then call the check
    // directly, each with values of its own.
    ZorblitBootstrap* driver = Boot();
    Frames(1);
    struct Case
    {
        const char* zone;
        int64_t sinceLastCount;
        bool counted;
    };
    // The limit is exact: 86,399,999 ms do not count and 86,400,000 do. The zone cases show that
    // calendar days play no part. g_now is 22:13:20 in UTC, which is 00:13:20 of the next day two
    // hours ahead; 22 hours earlier it was 02:13:20 there on the day before. The local date has
    // changed, yet no day is counted.
    const Case cases[] = {
        {"UTC0", 3 * HOUR, false},
        {"UTC0", 30 * HOUR, true},
        {"UTC0", 10 * DAY, true}, // one day, not the days missed
        {"UTC0", DAY - 1, false},
        {"UTC0", DAY, true},
        {"UTC0", -2 * HOUR, false},  // the clock went back
        {"UTC-2", 22 * HOUR, false}, // two hours ahead of UTC
        {"UTC-2", DAY, true},
        {"UTC+5", DAY + HOUR, true}, // five hours behind
        {"UTC+5", 23 * HOUR, false},
    };
    for (const Case& c : cases)
    {
        ScopedTimeZone zone(c.zone);
        // A negative distance puts the last count in the future, as after a clock that was set
        // back.
        const int64_t last = g_now - c.sinceLastCount;
        SaveDataManager::SetInt(ZorblitBootstrap::NUMBER_OF_DAYS_PLAYED, 4);
        SaveDataManager::SetLong(ZorblitBootstrap::LAST_DAY_PLAYED, last);
        const int eventsBefore = QueuedObjectiveEvents("PlayXDays");

        driver->CheckNumberOfDaysPlayed();

        const std::string label = std::string(c.zone) + " " + std::to_string(c.sinceLastCount);
        EXPECT_EQ(SaveDataManager::GetInt(ZorblitBootstrap::NUMBER_OF_DAYS_PLAYED), c.counted ? 5 : 4) << label;
        // A start that counts nothing must leave the stored time alone. Otherwise a player who
        // starts every 23 hours would push it forward each time and never reach a full day; as it
        // is, the second such start is 46 hours after the last count and does count.
        EXPECT_EQ(SaveDataManager::GetLong(ZorblitBootstrap::LAST_DAY_PLAYED), c.counted ? g_now : last) << label;
        // The queue is not emptied between the cases, so only the difference belongs to this one.
        EXPECT_EQ(QueuedObjectiveEvents("PlayXDays") - eventsBefore, c.counted ? 1 : 0) << label;
    }
}

TEST_F(ZorblitBootstrapTest, QueuedQuestsStartFromTheLastIndexDownOnceActive)
{
    Boot();
    Quests::QuestSystem* quests = Quests::QuestSystem::Instance();
    for (const char* id : {"q0", "q1", "q2"})
    {
        quests->AddQuest(MakeQuest(id, id));
    }
    // An activation event while the system is not active starts nothing.
    Core::Events::QuestEvents::SendQuestSystemActivatedEvent();
    // All three must still be waiting, or the order checked below would not be that of Initialize.
    EXPECT_EQ(quests->GetQueuedQuestListCount(), 3);

    quests->Initialize();
    EXPECT_EQ(quests->GetQueuedQuestListCount(), 0);
    std::vector<std::string> started;
    for (const auto& quest : quests->GetActiveQuests())
    {
        started.push_back(quest->Id());
        EXPECT_TRUE(quest->IsActive());
    }
    // The quests were added as q0, q1, q2, so the reversed list shows that the queue is worked
    // from its end.
    EXPECT_EQ(started, (std::vector<std::string>{"q2", "q1", "q0"}));
}

TEST_F(ZorblitBootstrapTest, CompletedQuestGrantsOnlyItemsCountsTheMissionAndReportsTheFirstReward)
{
    Boot();
    auto quest = MakeQuest("quest-7", "Break {0} hoops");
    quest->AddReward(Quests::Reward(5, "ball_red", "inventory_item"));
    quest->AddReward(Quests::Reward(100, "coins", "currency"));
    quest->AddReward(Quests::Reward(2, "ball_blue", "inventory_item"));
    // The first objective only waits for an event and carries no number. The 50 for the quest's
    // name therefore has to come from the second one, past the first.
    Quests::SubQuest& sub = quest->AddSubquest("sub-1");
    sub.Add<Quests::ObjectiveWaitEvent>("wait", "PlayXGames");
    sub.Add<Quests::ObjectiveTargetValue>("obj-1", "", "BreakXHoops", ">=", 50, true);

    // Sent straight to the listeners that the boot set up; the quest was never added to the quest
    // system.
    Core::Events::QuestEvents::SendQuestCompletedEvent(*quest);

    // One of each item, whatever the reward's amount; the currency is not granted here.
    const auto& pending = MutationHistoryManager::Instance()->GetPendingMutations();
    // Three rewards but two mutations, as the coins are left out. It also guards the two index
    // reads below.
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].objectKey, "ball_red");
    EXPECT_EQ(pending[1].objectKey, "ball_blue");
    for (const auto& mutation : pending)
    {
        EXPECT_EQ(mutation.amount, 1);
        EXPECT_EQ(mutation.objectType, MutationHistoryManager::ObjectType::INVENTORY);
        EXPECT_EQ(mutation.type, "transaction");
    }
    EXPECT_EQ(SaveDataManager::GetInt(ZorblitBootstrap::NEW_COMPLETED_MISSIONS_COUNT), 1);
    EXPECT_TRUE(SaveDataManager::GetBool(ZorblitBootstrap::NEW_COMPLETED_MISSIONS));
    // One event for the completed quest, although it granted two items.
    EXPECT_EQ(QueuedObjectiveEvents("UnlockXSkins"), 1);

    auto sent = Sent("mission_complete");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_TRUE(sent[0]->params.has_value());
    const JsonTable& params = *sent[0]->params;
    std::vector<std::string> names;
    for (const auto& [name, value] : params)
    {
        names.push_back(name);
    }
    // The order of the names is checked too, not just their presence.
    EXPECT_EQ(names, (std::vector<std::string>{"mission_id", "name", "amount", "reward_type"}));
    // Text values reach the providers with "/", "-" and " " turned into "_".
    EXPECT_EQ(params.Get("mission_id").AsString(), "quest_7");
    EXPECT_EQ(params.Get("name").AsString(), "Break_50_hoops");
    // The report carries the first reward's own amount, 5, while the grant above was a single
    // item.
    EXPECT_EQ(params.Get("amount").AsInt(), 5);
    EXPECT_EQ(params.Get("reward_type").AsString(), "inventory_item_ball_red");
}

TEST_F(ZorblitBootstrapTest, CompletedQuestWithoutRewardsIsStillCountedAndReported)
{
    Boot();
    // Starting from 2 shows that the count is raised to 3 and not simply set to 1.
    SaveDataManager::SetInt(ZorblitBootstrap::NEW_COMPLETED_MISSIONS_COUNT, 2);
    // No sub-quest: the placeholder stays as it is.
    auto quest = MakeQuest("quest-8", "Play {0} days");
    Core::Events::QuestEvents::SendQuestCompletedEvent(*quest);

    EXPECT_TRUE(MutationHistoryManager::Instance()->GetPendingMutations().empty());
    EXPECT_EQ(SaveDataManager::GetInt(ZorblitBootstrap::NEW_COMPLETED_MISSIONS_COUNT), 3);
    EXPECT_TRUE(SaveDataManager::GetBool(ZorblitBootstrap::NEW_COMPLETED_MISSIONS));
    // Without an item reward nothing was unlocked, so no such event is queued.
    EXPECT_EQ(QueuedObjectiveEvents("UnlockXSkins"), 0);
    auto sent = Sent("mission_complete");
    ASSERT_EQ(sent.size(), 1u);
    const JsonTable& params = *sent[0]->params;
    // Only the spaces are replaced. The braces pass through, so a quest without a target value
    // shows its placeholder in the report.
    EXPECT_EQ(params.Get("name").AsString(), "Play_{0}_days");
    EXPECT_EQ(params.Get("amount").AsInt(), 0);
    EXPECT_EQ(params.Get("reward_type").AsString(), "");
}

TEST_F(ZorblitBootstrapTest, QuestNamePlaceholderIsReplacedLiterallyAndNothingElseIsInterpreted)
{
    struct Case
    {
        const char* name;
        int32_t value;
        const char* expected;
    };
    // Only the exact text {0} is replaced, wherever it occurs. In "{{0}}" the inner three
    // characters match and the outer braces stay, giving "{50}", where a format function would
    // read doubled braces as an escape. The percent signs show that the name is not used as a
    // printf format either.
    const Case cases[] = {
        {"Break {0} hoops", 50, "Break 50 hoops"},
        {"{0}{0}", 7, "77"},
        {"{0}", -3, "-3"},
        {"No placeholder", 50, "No placeholder"},
        {"", 50, ""},
        {"{1} and {0}", 50, "{1} and 50"},
        {"{{0}}", 50, "{50}"},
        {"{0:N0} {0", 50, "{0:N0} {0"},
        {"100% of {0} %s %n %d", 50, "100% of 50 %s %n %d"},
        {"{ 0}", 50, "{ 0}"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ZorblitBootstrap::SubstituteQuestPlaceholder(c.name, c.value), c.expected) << c.name;
    }
}

} // namespace
