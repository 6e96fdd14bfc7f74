/*
 * Builds the first scene and drives the game's launch. CreateFirstScene registers the templates,
 * lays out the root canvas and creates the driver inactive, so that it is fully configured before
 * activation. The Init overrides supply the game's own pieces to the framework's start-up list,
 * and OnStart runs a table of guarded actions such as fetching levels and pushing the start
 * screen. Afterwards the driver answers quest events by starting queued quests and booking
 * rewards. The count of days played and the news of completed missions live in the save store.
 */
#include "game/ZorblitBootstrap.h"

#include "ads/AdsManager.h"
#include "ads/CrossPromotionBanner.h"
#include "ads/CrossPromotionInterstitialPopup.h"
#include "ads/CrossPromotionLocations.h"
#include "ads/CrossPromotionTemplates.h"
#include "ads/Dispatcher.h"
#include "core/Date.h"
#include "core/SlowDeviceCheck.h"
#include "core/events/QuestEvents.h"
#include "core/native/NativeShare.h"
#include "core/savedata/SaveDataManager.h"
#include "core/utils/StringExtensions.h"
#include "game/GameScene.h"
#include "game/LevelManager.h"
#include "game/ZorblitDebug.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "meta/CustomiseScreen.h"
#include "meta/MissionWidget.h"
#include "meta/MutationHistoryManager.h"
#include "meta/ObjectiveEvents.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "meta/QuestSystemGrovik.h"
#include "meta/SubQuest.h"
#include "meta/TargetValueMetadata.h"
#include "meta/ThemeTemplates.h"
#include "meta/XPTemplates.h"
#include "meta/ZorblitCustomiseScreen.h"
#include "meta/ZorblitThemeUtils.h"
#include "services/AudioChannels.h"
#include "services/AudioClips.h"
#include "services/AudioManager.h"
#include "game/ConsentAssets.h"
#include "services/RateAppManager.h"
#include "services/ServiceTemplates.h"
#include "ui/CameraFeedScreen.h"
#include "ui/GameOverWipeController.h"
#include "ui/GameScreen.h"
#include "ui/GodMessagePopup.h"
#include "ui/PopupCameraAccess.h"
#include "ui/PopupForceUpgrade.h"
#include "ui/PopupNoConnection.h"
#include "ui/PopupPausedAfterSoftReset.h"
#include "ui/ResultScreenTemplates.h"
#include "ui/ScreenID.h"
#include "ui/StartScreen.h"
#include "ui/ZembraCanvas.h"
#include "ui/ZorblitScreenManager.h"


#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"

#include <utility>

namespace
{

// Kept at file level rather than in the driver, so a second driver in the same process sees that
// the start was already made.
bool g_analyticsSdkStarted = false;

// The game's own screens and popups, where no template stands at their paths yet (a test's stand-in stays).
void RegisterFilledTemplates()
{
    // Pairs each path with the function that fills it; plain function pointers are enough because
    // the registrars are called without any state.
    const std::pair<std::string, void (*)()> filled[] = {
        {ZorblitScreenManager::GetScreenName(ZorblitScreenManager::START_SCREEN), &StartScreen::RegisterTemplate},
        {ZorblitScreenManager::GetScreenName(ZorblitScreenManager::GAME_SCREEN), &GameScreen::RegisterTemplate},
        {ZorblitScreenManager::GetScreenName(ZorblitScreenManager::CUSTOMISATION_SCREEN), &ZorblitCustomiseScreen::RegisterTemplates},
        {ZorblitScreenManager::GetScreenName(ZorblitScreenManager::CAMEREA_FEED), &CameraFeedScreen::RegisterTemplate},
        {ZorblitScreenManager::GetScreenName(ZorblitScreenManager::GAME_OVER), &ResultScreenTemplates::RegisterGameOverScreen},
        {ZorblitScreenManager::GetScreenName(ZorblitScreenManager::LEVEL_COMPLETE),
         &ResultScreenTemplates::RegisterLevelCompleteScreen},
        {GameOverWipeController::PREFAB_GAME_OVER_WIPE, &ResultScreenTemplates::RegisterGameOverWipe},
        {PopupNoConnection::PREFAB_NAME, &PopupNoConnection::RegisterTemplate},
        {PopupPausedAfterSoftReset::PREFAB_NAME, &PopupPausedAfterSoftReset::RegisterTemplate},
        {PopupForceUpgrade::PREFAB_NAME, &PopupForceUpgrade::RegisterTemplate},
        {PopupCameraAccess::PREFAB_NAME, &PopupCameraAccess::RegisterTemplate},
        {GodMessagePopup::PREFAB_NAME, &GodMessagePopup::RegisterTemplate},
        {CustomiseScreen::PREFAB_NAME, &CustomiseScreen::RegisterTemplates},
        {ZorblitDebug::PREFAB_NAME, &ZorblitDebug::RegisterTemplates},
    };
    for (const auto& [path, registerTemplate] : filled)
    {
        // Tested path by path, so one template already in place does not keep the others from
        // being registered.
        if (!Platform::Templates::Exists(path))
        {
            registerTemplate();
        }
    }
}

} // namespace

// The order of the stages matters. Templates come first, because activating the driver starts
// steps that may instantiate them. The canvas comes next, because both the driver and the game
// scene receive it. The driver is activated before the game's own objects are built. The result is
// the driver component, which sits on its own "Bootstrap" object outside the canvas.
ZorblitBootstrap* ZorblitBootstrap::CreateFirstScene()
{
    RegisterServiceTemplates();
    RegisterConsentTemplates(&ConsentAssets::OneTap());
    RegisterThemeTemplates();
    RegisterXPTemplates();
    RegisterCrossPromotionTemplates();
    Quests::MissionWidget::RegisterTemplate();
    // Share pictures of earlier runs that are older than ten minutes go at start.
    Core::Native::NativeShare::DeleteOldSharedImages();

    // Runs ahead of RegisterScreenTemplates: anything that call placed at one of these paths first
    // would make the existence test skip the filled template.
    RegisterFilledTemplates();
    ZorblitScreenManager::RegisterScreenTemplates();

    // The root canvas, scaled from the portrait reference resolution: the canvas background
    // behind everything, and the safe-area canvas in which the game's touch area, its HUD, every
    // screen and every popup stand.
    Platform::SceneObject* root = Platform::SceneObject::Create("Canvas");
    root->AddComponent<Platform::Canvas>();
    root->AddComponent<Platform::CanvasScaler>();
    root->SetPersistent(true);
    Platform::RectTransform* background = Platform::RectTransform::Create("Background", root);
    background->Stretch();
    // The background stretches over the whole canvas, so it is taken out of raycasts to keep it
    // from catching touches meant for the game.
    background->Object()->AddComponent<Platform::Image>()->SetRaycastTarget(false);
    Platform::RectTransform* safeArea = Platform::RectTransform::Create("SafeArea", root);
    safeArea->Stretch();
    auto* zembra = root->AddComponent<ZembraCanvas>();
    // The nested canvas of the safe area is handed over here, not the root canvas on the object
    // that carries this component.
    zembra->SetCanvas(safeArea->Object()->AddComponent<Platform::Canvas>());
    zembra->SetBackgroundImage(background->Object()->GetComponent<Platform::Image>());
    // From here on `canvas` means the safe-area object, so the driver and the game scene are both
    // given the safe area and not the root.
    Platform::SceneObject* canvas = safeArea->Object();

    // Built inactive so the designer-set references are in place before its creation hook runs.
    Platform::SceneObject* driverObject = Platform::SceneObject::Create("Bootstrap");
    driverObject->SetActive(false);
    auto* driver = driverObject->AddComponent<ZorblitBootstrap>();
    driver->SetCanvas(canvas);
    driver->SetGDPRData(&ConsentAssets::Driver());
    // The audio manager comes from the packaged template the framework's list creates; the
    // scene names no second audio template, as a copy of the same one would only remove itself.
    driver->SetAudioManagerTemplate({});
    driver->SetThemeManagerTemplate(InventoryItemThemeManager::PREFAB_NAME);
    // Activation lets the creation hook run, so a new Set call on the driver belongs above this
    // line.
    driverObject->SetActive(true);
    // The game's own objects come after the start-up list has decided the framework singletons'
    // classes: the level manager's set-up already reads the save data and asks the backend.
    GameScene::Build(canvas);
    // The developer menu stands in the scene; it removes itself when it starts unless a developer
    // build keeps it (ZembraDebugMenu::SetKeepAlive).
    Platform::Templates::Instantiate(ZorblitDebug::PREFAB_NAME);
    return driver;
}

bool ZorblitBootstrap::IsAnalyticsSdkStarted()
{
    return g_analyticsSdkStarted;
}

// Lets a test go through the start again in the same process: the next InitAnalyticsSdk call no
// longer returns early.
void ZorblitBootstrap::ResetAnalyticsSdkForTesting()
{
    g_analyticsSdkStarted = false;
}

// Puts an objective's target into a quest name: "Smash {0} rings" with 20 becomes "Smash 20
// rings".
std::string ZorblitBootstrap::SubstituteQuestPlaceholder(const std::string& name, int32_t value)
{
    return Core::Utils::StringExtensions::FillPlaceholder(name, std::to_string(value));
}

void ZorblitBootstrap::Init()
{
    Core::Bootstrap::Init();
    using Core::Events::QuestEvents;
    // Activation of the quest system starts the queued quests and each completion books its
    // rewards; both handlers are registered with this driver as their owner.
    QuestEvents::QuestSystemActivated.Subscribe(this, [this] { QuestSystemInitialized(); });
    QuestEvents::QuestCompleted.Subscribe(this, [this](Quests::Quest& quest) { QuestCompleted(quest); });
}

void ZorblitBootstrap::AmmendInitList()
{
    // The game's additions to the start-up list, for quests, audio and palettes, each passed as a
    // named callback bound to this driver.
    AddInitStep("InitQuestSystem", [this] { InitQuestSystem(); });
    AddInitStep("InitAudioManager", [this] { InitAudioManager(); });
    AddInitStep("InitPaletteManager", [this] { InitPaletteManager(); });
}

void ZorblitBootstrap::InitServer()
{
    // A null instance makes the step do nothing instead of failing; the settings, save-data and
    // palette steps follow the same pattern.
    if (ZorblitServer* server = ZorblitServer::Instance())
    {
        server->Touch();
    }
}

void ZorblitBootstrap::InitGameSettings()
{
    if (ZorblitGameSettingsManager* manager = ZorblitGameSettingsManager::Instance())
    {
        manager->Touch();
    }
}

void ZorblitBootstrap::InitSaveDataManager()
{
    if (ZorblitSaveManager* store = ZorblitSaveManager::Instance())
    {
        store->Touch();
    }
}

void ZorblitBootstrap::InitCrossPromotionInterstitialsAndBanners()
{
    CrossPromotionInterstitialPopup::ConfigureCrossPromotionAds(CrossPromotionLocations::INTERSTITIAL,
                                                                CrossPromotionLocations::BOOT_INTERS);
    CrossPromotionBanner::ConfigureCrossPromotionBannerAds(CrossPromotionLocations::BANNER);
}

void ZorblitBootstrap::SetupBannerAdsEnabled()
{
    Core::Ads::AdsManager::Instance()->EnableBannerAds(true);
}

void ZorblitBootstrap::CheckProjectEnableSlowDeviceCheck()
{
    Core::Bootstrap::CheckProjectEnableSlowDeviceCheck();
}

void ZorblitBootstrap::InitAdsCanShowInterstitial()
{
    // The game's rule in place of the framework's.
    Core::Ads::AdsManager::Instance()->SetCanShowIntersitialAtLocationDelegate(
        [](const std::string& location) { return ZorblitGameSettingsManager::CanShowInterstitialAtLocation(location); });
}

void ZorblitBootstrap::InitQuestSystem()
{
    Grovik::QuestSystemGrovik::Initialize();
}

void ZorblitBootstrap::InitAudioManager()
{
    // CreateFirstScene passes an empty template, so for its driver this step ends here; with a
    // path set, the step would instantiate a further audio object.
    if (m_audioManager.empty())
    {
        return;
    }
    Platform::Templates::Instantiate(m_audioManager);
}

void ZorblitBootstrap::InitPaletteManager()
{
    if (ZorblitPaletteManager* manager = ZorblitPaletteManager::Instance())
    {
        manager->Touch();
    }
}

void ZorblitBootstrap::OnStart()
{
    Core::Bootstrap::OnStart();
    // The base start can leave this driver destroyed. The actions below receive it as an argument,
    // so none of them may run in that case.
    if (IsDestroyed())
    {
        return;
    }
    // Each action is guarded on its own: one that fails is logged and the others still run.
    const std::pair<const char*, void (*)(ZorblitBootstrap&)> actions[] = {
        {"FetchLevels", [](ZorblitBootstrap&) { LevelManager::Instance()->FetchLevels(); }},
        {"PushStartScreen",
         [](ZorblitBootstrap&) { ZorblitScreenManager::PushScreen(ZorblitScreenManager::START_SCREEN, false); }},
        {"PlayMusic",
         [](ZorblitBootstrap&) {
             // A missing audio manager just means no music; it is not reported as a failed action.
             if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
             {
                 audio->Play(Core::Audio::AudioClips::BGM(), Core::Audio::AudioChannels::CHANNEL_MUSIC, 0, true, true,
                             nullptr, nullptr);
             }
         }},
        {"TryShowBootPromotionInterstitial",
         [](ZorblitBootstrap&) { CrossPromotionInterstitialPopup::TryShowBootPromotionInterstitial(nullptr); }},
        {"CheckNumberOfDaysPlayed", [](ZorblitBootstrap& self) { self.CheckNumberOfDaysPlayed(); }},
        {"SetRatePopupScreen",
         [](ZorblitBootstrap&) { RateAppManager::Instance()->SetPopupScreen(ScreenID::START_SCREEN); }},
        {"ZorblitThemeUtils", [](ZorblitBootstrap&) { ZorblitThemeUtils::Instance()->Touch(); }},
        {"InitAnalyticsSdk", [](ZorblitBootstrap& self) { self.InitAnalyticsSdk(); }},
    };
    // Actions run in table order, so levels are fetched before the start screen is pushed. The
    // name in each entry serves both the log and the guard, which makes a failure traceable to its
    // action.
    for (const auto& [name, action] : actions)
    {
        Platform::Log::Debug(std::string("Start action ") + name);
        // Before C++20 a lambda cannot capture a structured binding, so the function pointer is
        // copied into an ordinary variable first.
        auto call = action;
        if (!Platform::Engine::Guard(this, name, [this, call] { call(*this); }))
        {
            Platform::Log::Error(std::string("Start action failed: ") + name);
        }
    }
}

void ZorblitBootstrap::InitAnalyticsSdk()
{
    if (g_analyticsSdkStarted)
    {
        return;
    }
    // Cleared only by the testing reset, so in normal running the start is made once per process,
    // however many drivers get this far.
    g_analyticsSdkStarted = true;
    Platform::Log::Info("Game analytics started");
}

void ZorblitBootstrap::QuestSystemInitialized()
{
    Quests::QuestSystem* quests = Quests::QuestSystem::Instance();
    // Quests are started only when the system exists and reports itself active; otherwise the
    // queue is left untouched.
    if (quests == nullptr || !quests->Active())
    {
        return;
    }
    // Counting down keeps the remaining, lower indexes valid even if starting a quest takes it out
    // of the queued list.
    for (int index = quests->GetQueuedQuestListCount() - 1; index >= 0; --index)
    {
        quests->StartQuestByIndex(index);
    }
}

// Handles a finished quest in a fixed order: inventory rewards, the saved counter and flag for new
// missions, the theme unlock, and last the analytics event, which needs the values gathered on the
// way.
void ZorblitBootstrap::QuestCompleted(Quests::Quest& quest)
{
    using Core::Utils::SaveDataManager;
    // Held in a local for the whole method, so the reference to the first reward taken further
    // down stays valid during the calls in between.
    const std::vector<Quests::Reward> rewards = quest.Rewards();
    for (const Quests::Reward& reward : rewards)
    {
        // Rewards of other types are not booked here, but they still count for the theme unlock
        // and can appear in the analytics event.
        if (reward.ResourceObjectType() == INVENTORY_ITEM_REWARD)
        {
            MutationHistoryManager::Instance()->DoInventoryTransaction(reward.ResourceCode(), 1);
        }
    }

    // The counter adds up over missions while the flag only marks that there is something new. A
    // missing counter reads as 0, so the first completion stores 1.
    SaveDataManager::SetInt(NEW_COMPLETED_MISSIONS_COUNT, SaveDataManager::GetInt(NEW_COMPLETED_MISSIONS_COUNT, 0) + 1);
    SaveDataManager::SetBool(NEW_COMPLETED_MISSIONS, true);

    int32_t amount = 0;
    std::string rewardType;
    // Without rewards no unlock is requested and the event carries amount 0 and an empty reward
    // type. With several rewards the unlock is still requested once, and only the first one is
    // reported, as its type and code joined by a slash.
    if (!rewards.empty())
    {
        const Quests::Reward& first = rewards.front();
        amount = first.Ammount();
        rewardType = first.ResourceObjectType() + "/" + first.ResourceCode();
        ZorblitThemeUtils::Instance()->UnlockTheme();
    }

    std::string name = quest.Name();
    // Only the first sub-quest is looked at. If it is missing or has no target-value objective,
    // the name goes out as it stands, with any placeholder still in it.
    if (Quests::SubQuest* subQuest = quest.GetSubQuest(0))
    {
        if (auto* objective = subQuest->GetFirstObjectiveOfType<Quests::ObjectiveTargetValue>())
        {
            name = SubstituteQuestPlaceholder(name, objective->TargetValue());
        }
    }

    Core::Analytics::Dispatcher::SendEvent(MISSION_COMPLETE_EVENT, {
                                                                       {"mission_id", JsonValue(quest.Id())},
                                                                       {"name", JsonValue(name)},
                                                                       {"amount", JsonValue(amount)},
                                                                       {"reward_type", JsonValue(rewardType)},
                                                                   });
}

// Adds at most one day per call, by comparing the current time with the moment of the last count.
// OnStart calls it as one of its guarded actions.
void ZorblitBootstrap::CheckNumberOfDaysPlayed()
{
    using Core::Utils::SaveDataManager;
    const int32_t daysPlayed = SaveDataManager::GetInt(NUMBER_OF_DAYS_PLAYED, 0);
    // A count of 0, stored or missing, means that no day has been counted yet; this one becomes
    // day 1 at once, without a 24-hour wait.
    if (daysPlayed == 0)
    {
        SetQuestData(1);
        return;
    }
    // Both instants are UTC: a day is counted once a full 24 hours have passed since the last
    // count, whatever the device's time zone.
    const int64_t now = Core::Utils::Date::GetEpochTimeMills();
    const int64_t lastCounted = SaveDataManager::GetLong(LAST_DAY_PLAYED, now);
    // With 3 days counted, a start 23 hours after the last count changes nothing and one 25 hours
    // after it stores 4. A start 72 hours later also stores 4, because a gap adds a single day. A
    // clock that was set back gives a negative difference and adds nothing.
    if (now - lastCounted >= Core::Utils::Date::MS_IN_DAYS)
    {
        SetQuestData(daysPlayed + 1);
    }
}

// Writes the count and the moment of counting together, so the next 24-hour wait begins now and
// not at midnight. Storing one without the other would let the comparison in
// CheckNumberOfDaysPlayed work from an outdated moment.
void ZorblitBootstrap::SetQuestData(int32_t daysPlayed)
{
    using Core::Utils::SaveDataManager;
    SaveDataManager::SetInt(NUMBER_OF_DAYS_PLAYED, daysPlayed);
    SaveDataManager::SetLong(LAST_DAY_PLAYED, Core::Utils::Date::GetEpochTimeMills());
    // The event carries 1 for the day just counted, not the running total in `daysPlayed`.
    Quests::QuestSystem::Instance()->SendQuestObjectiveEvent(Quests::ObjectiveEvents::PLAY_X_DAYS,
                                                             Quests::TargetValueMetadata(1));
}
