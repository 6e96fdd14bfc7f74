/*
 * Brings the app's managers and SDKs up in a fixed order when the driver object is created, then
 * keeps session analytics, back-key and memory events going while the app runs. OnCreate builds
 * the step list, lets a subclass change it, makes the direct calls and runs the steps, each under
 * a guard. Most steps call a virtual method, so a subclass can replace one without touching the
 * order. Later steps rely on earlier ones: analytics, for example, reads the player id from the
 * backend client that a direct call set up. Pause and resume share the session start time and the
 * open flag.
 */
#include "core/Bootstrap.h"

#include "ads/AdsManager.h"
#include "ads/AnalyticUAEvents.h"
#include "ads/CrossPromotionBanner.h"
#include "ads/CrossPromotionInterstitialPopup.h"
#include "ads/CrossPromotionLocations.h"
#include "ads/CrossPromotionManager.h"
#include "ads/Dispatcher.h"
#include "ads/Handler.h"
#include "ads/TenjinSetup.h"
#include "backend/PlayerHandler.h"
#include "backend/Server.h"
#include "backend/objects/ServerObjectBase.h"
#include "core/Date.h"
#include "core/DeviceSettingsManager.h"
#include "core/HapticFeedbackManager.h"
#include "core/LocalPushNotification.h"
#include "core/RandomAINameManager.h"
#include "core/SlowDeviceCheck.h"
#include "core/UseStatsManager.h"
#include "core/WebImage.h"
#include "core/debugging/Debugger.h"
#include "core/debugging/SharedSystems.h"
#include "core/events/GeneralEvents.h"
#include "core/native/AppDelegateLoudspeaker.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameSettingsManager.h"
#include "meta/BankManager.h"
#include "meta/InventoryItemManager.h"
#include "meta/MutationHistoryManager.h"
#include "meta/ProductManager.h"
#include "services/AudioManager.h"
#include "services/GDPRManager.h"
#include "services/RateAppManager.h"
#include "services/TextManager.h"
#include "ui/MenuObserver.h"
#include "ui/ScreenManager.h"

#include "platform/App.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Permissions.h"
#include "platform/Preferences.h"
#include "platform/SocialSdk.h"
#include "platform/Templates.h"
#include "platform/Time.h"

#include <map>

namespace Core
{

namespace
{

// Classes that may be created by name at start-up. Only code registers here, never data.
std::map<std::string, std::function<void()>>& UnversionedRegistry()
{
    static std::map<std::string, std::function<void()>> registry;
    return registry;
}

} // namespace

void Bootstrap::OnCreate()
{
    MonoSingleton<Bootstrap>::OnCreate();
    if (IsDestroyed())
    {
        return; // a second driver removes itself and does nothing else
    }
    if (Platform::App::IsIPhone())
    {
        Platform::Time::SetTargetFrameRate(60);
    }
    GenerateInitList();
    // The hook sits between building and running the list, so an override finds the standard steps
    // already in m_initList and can append to them, reorder them or take some out.
    AmmendInitList();
    // Nothing outside the process sees a value before the first frame (transfers start in the
    // frame), and a start cut short runs again from the beginning, so the start-up's saves go
    // to disk in one transaction when it ends rather than in one each.
    Platform::Preferences::SharedSaveGathering gathering;

    // Direct calls ahead of the list: afterwards the backend client exists and has loaded its
    // identity and cache. A failing call is logged and start-up goes on.
    const std::pair<const char*, void (Bootstrap::*)()> directCalls[] = {
        {"InitDebugger", &Bootstrap::InitDebugger},
        {"InitUnversionedClass", &Bootstrap::InitUnversionedClass},
        {"InitFacebook", &Bootstrap::InitFacebook},
        {"InitServer", &Bootstrap::InitServer},
        {"InitMappingsShouldNowBeSet", &Bootstrap::InitMappingsShouldNowBeSet},
    };
    for (const auto& entry : directCalls)
    {
        const char* name = entry.first;
        auto call = entry.second;
        Platform::Log::Debug(std::string("Start-up step ") + name);
        // The call goes through a pointer to a virtual member, so a subclass's override runs here
        // even though the table names the Bootstrap method.
        bool ok = Platform::Engine::Guard(this, name, [&] { (this->*call)(); });
        if (!ok)
        {
            Platform::Log::Error(std::string("Start-up step failed: ") + name);
        }
    }
    RunInitList();
    // Called after the list rather than from it, so changes a subclass makes to the list cannot
    // drop it.
    InitWebImage();
}

void Bootstrap::Init()
{
    // Opens the first session; without this the first pause would find no open session and report
    // no length.
    m_sessionLaunchedTime = Utils::Date::GetEpochTimeMills();
    m_sessionOpen = true;
}

void Bootstrap::AddInitStep(const std::string& name, std::function<void()> action)
{
    m_initList.push_back(InitStep{name, std::move(action)});
}

// Refills the list from empty, so a second call would not double the steps. The order of the lines
// is the order of execution, and the name given with each step is the one that appears in the log.
// The lambdas that capture this call virtual methods, so they pick up a subclass's overrides.
void Bootstrap::GenerateInitList()
{
    m_initList.clear();
    AddInitStep("TextManager::Initialize", [] { Localisation::TextManager::Initialize(); });
    AddInitStep("InitGameSettings", [this] { InitGameSettings(); });
    AddInitStep("InitPlayerHandler", [this] { InitPlayerHandler(); });
    AddInitStep("InitSaveDataManager", [this] { InitSaveDataManager(); });
    AddInitStep("InitThemeManager", [this] { InitThemeManager(); });
    AddInitStep("InitMenuObserver", [this] { InitMenuObserver(); });
    AddInitStep("InitRateAppManager", [this] { InitRateAppManager(); });
    AddInitStep("InitCrossPromotionManager", [this] { InitCrossPromotionManager(); });
    AddInitStep("InitHapticFeedback", [this] { InitHapticFeedback(); });
    AddInitStep("AudioManager::Instantiate", [] { Audio::AudioManager::Instantiate(); });
    AddInitStep("InitAppDelegateLoudspeaker", [this] { InitAppDelegateLoudspeaker(); });
    AddInitStep("InitCrossPromotionInterstitialsAndBanners", [this] { InitCrossPromotionInterstitialsAndBanners(); });
    AddInitStep("InitAnalytics", [this] { InitAnalytics(); });
    AddInitStep("InitNotifications", [this] { InitNotifications(); });
    AddInitStep("InitAdsManager", [this] { InitAdsManager(); });
    AddInitStep("InitAdsCanShowInterstitial", [this] { InitAdsCanShowInterstitial(); });
    AddInitStep("InitProductManager", [this] { InitProductManager(); });
    AddInitStep("InitBankManager", [this] { InitBankManager(); });
    AddInitStep("InitDeviceSettingsManager", [this] { InitDeviceSettingsManager(); });
    AddInitStep("InitScreenManager", [this] { InitScreenManager(); });
    AddInitStep("InitInventoryItemManager", [this] { InitInventoryItemManager(); });
    AddInitStep("InitUseStats", [this] { InitUseStats(); });
    AddInitStep("InitGDPR", [this] { InitGDPR(); });
    AddInitStep("InitAppsFlyer", [this] { InitAppsFlyer(); });
    AddInitStep("InitTenjin", [this] { InitTenjin(); });
    AddInitStep("SendBootUAEvents", [this] { SendBootUAEvents(); });
    AddInitStep("InitClientAB", [this] { InitClientAB(); });
    AddInitStep("InitRandomAIName", [this] { InitRandomAIName(); });
}

void Bootstrap::RunInitList()
{
    // A failing step is logged by name and the boot goes on with the next one.
    std::vector<InitStep> steps = m_initList;
    // The loop walks a copy, so a step may change m_initList without invalidating the iteration; a
    // step added that late does not run in this pass.
    for (const InitStep& step : steps)
    {
        Platform::Log::Debug("Start-up step " + step.name);
        bool ok = Platform::Engine::Guard(this, step.name, step.action);
        if (!ok)
        {
            Platform::Log::Error("Start-up step failed: " + step.name);
        }
    }
    Events::GeneralEvents::SlowDeviceChecked.Subscribe(this, [this] { HandleSlowDeviceChecked(); });
    Platform::Log::Debug("Start-up list finished");
}

// Empty by default. An override normally calls AddInitStep, which appends, so its steps run after
// InitRandomAIName unless it places them in m_initList itself.
void Bootstrap::AmmendInitList()
{
}

void Bootstrap::InitDebugger()
{
    Debugging::Debugger::Init(typeid(Debugging::SharedSystems::Systems), nullptr);
}

void Bootstrap::InitUnversionedClass()
{
    auto it = UnversionedRegistry().find("UnversionedClass");
    if (it != UnversionedRegistry().end())
    {
        it->second();
    }
}

// Does nothing here, but its place in the list is kept, so an override runs after SendBootUAEvents
// and before InitRandomAIName.
void Bootstrap::InitClientAB()
{
}

void Bootstrap::InitMappingsShouldNowBeSet()
{
    // Raised as the last direct call, after the backend client is set up and before the first
    // listed step.
    Grovik::ServerObjectBase::SetAllMappingsShouldNowBeCreated(true);
}

void Bootstrap::InitFacebook()
{
    // If the SDK is already up, a second Init is not needed and only the activation is reported.
    // Otherwise activation waits for FBInitCallback.
    if (Platform::SocialSdk::IsInitialized())
    {
        Platform::SocialSdk::ActivateApp();
        return;
    }
    Platform::SocialSdk::Init([this] { FBInitCallback(); },
                              [this](bool isGameShown) {
                                  // Hidden: stop time, remembering the scale in force; shown: restore it.
                                  if (!isGameShown)
                                  {
                                      // Only the first of several hide calls stores the scale.
                                      // With a scale of 1.5, hide, hide, show brings back 1.5;
                                      // without the flag the second hide would store the 0 set by
                                      // the first, and time would stay stopped after the show.
                                      if (!m_hiddenBySocialSdk)
                                      {
                                          m_timeScaleBeforeHide = Platform::Time::TimeScale();
                                          m_hiddenBySocialSdk = true;
                                      }
                                      Platform::Time::SetTimeScale(0.0f);
                                  }
                                  else
                                  {
                                      // A show with no hide before it has no stored scale to go
                                      // back to, so it sets the normal 1.0.
                                      Platform::Time::SetTimeScale(m_hiddenBySocialSdk ? m_timeScaleBeforeHide : 1.0f);
                                      m_hiddenBySocialSdk = false;
                                  }
                              });
}

void Bootstrap::FBInitCallback()
{
    // The callback takes no result, so success is read from the SDK's own state. A failure is only
    // logged, and start-up does not depend on it.
    if (Platform::SocialSdk::IsInitialized())
    {
        Platform::SocialSdk::ActivateApp();
    }
    else
    {
        Platform::Log::Info("Failed to Initialize the Facebook SDK");
    }
}

void Bootstrap::InitServer()
{
    Grovik::Server::Instance()->Touch();
}

void Bootstrap::InitGameSettings()
{
    GameSettingsManager::Instance()->Touch();
}

void Bootstrap::InitWebImage()
{
    // A function is handed over instead of a number, so the time-out can be looked up when it is
    // needed and can follow settings that change after start-up.
    WebImage::SetCacheTimeoutSource([] {
        // Checking IsInitialised first keeps a mere time-out query from creating the settings
        // manager. With no manager, or a manager that has no settings yet, the built-in default
        // applies.
        GameSettingsManager* manager = GameSettingsManager::IsInitialised() ? GameSettingsManager::Instance() : nullptr;
        const GrovikObjects::GameSettings* settings = manager != nullptr ? manager->PeekGameSettings().get() : nullptr;
        return settings != nullptr ? settings->imageCacheTimeout : WebImage::DEFAULT_SETTINGS_CACHE_TIMEOUT_MS;
    });
    WebImage::CheckDiskCache();
}

void Bootstrap::InitSaveDataManager()
{
    Utils::SaveDataManager::Instance()->Touch();
}

void Bootstrap::InitCrossPromotionInterstitialsAndBanners()
{
    CrossPromotionInterstitialPopup::ConfigureCrossPromotionAds(CrossPromotionLocations::INTERSTITIAL,
                                                                CrossPromotionLocations::BOOT_INTERS);
    CrossPromotionBanner::ConfigureCrossPromotionBannerAds(CrossPromotionLocations::BANNER);
}

void Bootstrap::InitAnalytics()
{
    // Must run after InitServer, which loads the identity read here. A player without an id is
    // passed on as "no value" rather than as an empty string, so the handler can tell the two
    // cases apart.
    const std::string& playerId = Grovik::Server::Instance()->GetAuthDetails().authPlayerId;
    if (playerId.empty())
    {
        Analytics::Handler::Initialize(std::nullopt);
    }
    else
    {
        Analytics::Handler::Initialize(playerId);
    }
    // Comes after both branches, so an override can attach its events to a handler that is already
    // initialised.
    AssignEventsToAnalyticsHandler();
}

void Bootstrap::InitNotifications()
{
    // Each start clears the app's local notifications, so any that should remain have to be
    // scheduled again after this step.
    Notifications::LocalPushNotification::CancelAllLocalNotifications();
}

void Bootstrap::InitAdsManager()
{
    Ads::AdsManager::Instance()->Touch();
    // The slow-device setting and the banner position are settled before banners are enabled, and
    // the interstitial load comes last. The three hooks let a subclass change one part and keep
    // this order.
    CheckProjectEnableSlowDeviceCheck();
    Ads::AdsManager::Instance()->SetBannerPosition(Ads::AdsManager::BannerPosition::BOTTOM);
    SetupBannerAdsEnabled();
    SetupLoadInterstitial();
}

void Bootstrap::SetupBannerAdsEnabled()
{
    Ads::AdsManager::Instance()->EnableBannerAds(true);
}

void Bootstrap::SetupLoadInterstitial()
{
    Ads::AdsManager::Instance()->LoadInterstitial();
}

void Bootstrap::CheckProjectEnableSlowDeviceCheck()
{
    // Despite the method's name, the default turns the check off. A game that wants the check
    // overrides this method.
    SlowDeviceCheck::Disable();
}

void Bootstrap::InitRandomAIName()
{
    RandomAINameManager::Instance()->Touch();
}

void Bootstrap::InitAdsCanShowInterstitial()
{
    // The rule is asked per location at the time of the query, so it goes by what
    // GameSettingsManager answers then, not by a result fixed at start-up.
    Ads::AdsManager::Instance()->SetCanShowIntersitialAtLocationDelegate(
        [](const std::string& location) { return GameSettingsManager::CanShowInterstitialAtLocation(location); });
}

void Bootstrap::InitProductManager()
{
    ProductManager::Instance()->Touch();
}

void Bootstrap::InitBankManager()
{
    BankManager::Instance()->Touch();
    // The change log loads with the balances it counts into, so changes left pending by an
    // earlier run go out at every start, whether or not anything reads a balance.
    MutationHistoryManager::Instance()->Touch();
}

// Empty by default; an override runs after the GDPR step and before InitTenjin.
void Bootstrap::InitAppsFlyer()
{
}

void Bootstrap::InitTenjin()
{
    Analytics::TenjinSetup* setup = Analytics::TenjinSetup::Instance();
    setup->Touch();
    setup->InitialiseTenjin();
}

void Bootstrap::InitScreenManager()
{
    // Passes the canvas as it stands, so SetCanvas has to be called before the object is created;
    // otherwise the screen manager receives null.
    ScreenManager::Instance()->SetRootCanvas(m_canvas);
}

void Bootstrap::InitUseStats()
{
    UseStatsManager::Instance()->Touch();
}

// InitGDPR reads the field and not this method, so an override changes what callers of the getter
// see but not the data used for the consent check.
const GDPRData* Bootstrap::GetGDPRData()
{
    return m_gdprData;
}

void Bootstrap::InitGDPR()
{
    GDPR::GDPRManager* manager = GDPR::GDPRManager::Instance();
    // The data is handed over before the check that follows, which would otherwise start without
    // it.
    manager->SetGDPRData(m_gdprData);
    manager->CheckGPDR();
}

void Bootstrap::SendBootUAEvents()
{
}

void Bootstrap::InitMenuObserver()
{
    MenuObserver::Instance()->Touch();
}

void Bootstrap::InitPlayerHandler()
{
    Grovik::PlayerHandler::Instance()->Touch();
}

void Bootstrap::InitRateAppManager()
{
    RateAppManager::Instance()->Touch();
}

void Bootstrap::InitCrossPromotionManager()
{
    Grovik::CrossPromotionManager::Instance()->Touch();
}

void Bootstrap::InitHapticFeedback()
{
    HapticFeedbackManager::Instance()->Touch();
}

void Bootstrap::InitAppDelegateLoudspeaker()
{
    AppDelegateLoudspeaker::Instance()->SetReadyForMessages();
    AppDelegateLoudspeaker::ReceivedMemoryWarning.Subscribe(this, [this] { HandleRecievedMemoryWarning(); });
}

void Bootstrap::InitDeviceSettingsManager()
{
    DeviceSettingsManager::Instance()->Touch();
}

void Bootstrap::InitInventoryItemManager()
{
    InventoryItemManager::Instance()->Touch();
}

void Bootstrap::InitThemeManager()
{
    // The theme manager is optional: an empty template path means the scene names none, and the
    // step ends without creating anything.
    if (!m_prefabThemeManager.empty())
    {
        Platform::Templates::Instantiate(m_prefabThemeManager);
    }
}

void Bootstrap::OnStart()
{
    MonoSingleton<Bootstrap>::OnStart();
    AskAndroidPermissions();
}

// Asks for the storage permission at most once per set of stored preferences. The stored flag is
// tested first, then the device settings; missing settings count as "not granted", so the method
// goes on.
void Bootstrap::AskAndroidPermissions()
{
    Platform::Preferences& preferences = Platform::Preferences::Shared();
    if (preferences.GetInt(PERMISSIONS_ASKED, 0) != 0)
    {
        return;
    }
    DeviceSettings* settings = DeviceSettingsManager::Instance()->Settings();
    if (settings != nullptr && settings->HasStoragePermission())
    {
        // Leaves without setting the flag, so if the permission is no longer there at a later
        // start, the user can still be asked.
        return;
    }
    // Stored before the request is made, so the question does not come back at the next start,
    // whatever the user answers and even if the app is closed while the dialog is open.
    preferences.SetInt(PERMISSIONS_ASKED, 1);
    const char* permission = "android.permission.WRITE_EXTERNAL_STORAGE";
    if (!Platform::Permissions::HasUserAuthorizedPermission(permission))
    {
        Platform::Permissions::RequestUserPermission(permission);
    }
}

void Bootstrap::OnFrame()
{
    MonoSingleton<Bootstrap>::OnFrame();
    if (Platform::Input::GetKeyDown(Platform::Key::Escape))
    {
        Events::GeneralEvents::SendSystemBackPressedEvent();
    }
}

void Bootstrap::OnAppPause(bool paused)
{
    MonoSingleton<Bootstrap>::OnAppPause(paused);
    int64_t now = Utils::Date::GetEpochTimeMills();
    // A resume restarts the measurement, so time spent in the background is not part of any
    // session length.
    if (!paused)
    {
        m_sessionLaunchedTime = now;
        m_sessionOpen = true;
        ProcessUnPause();
        return;
    }
    int64_t length = now - m_sessionLaunchedTime;
    bool endsSession = m_sessionOpen;
    // Cleared even when the session is too short to report, so a repeated pause cannot report the
    // same start time again.
    m_sessionOpen = false;
    // Sessions of one second or less are dropped. Started at 10000 and paused at 15000, a session
    // reports 5000; paused at 10800 its length is 800 and nothing is sent.
    if (endsSession && length > 1000)
    {
        Analytics::Dispatcher::SendEvent("session_length", {
                                                               {"start_time", JsonValue(m_sessionLaunchedTime)},
                                                               {"end_time", JsonValue(now)},
                                                               {"session_length", JsonValue(length)},
                                                           });
    }
    // From here on the calls run at every pause, with or without an open session. The flushes come
    // after the session event and the time-spent call, so what those recorded can still go out
    // before the app is suspended.
    Grovik::AnalyticUAEvents::EndYTimeSpentInXHours();
    Analytics::Handler::FlushSession();
    Grovik::Server::Instance()->FlushQueue();
}

void Bootstrap::ProcessUnPause()
{
    Grovik::AnalyticUAEvents::TryToSendEventYSessionsInXHours();
    // The counterpart of EndYTimeSpentInXHours in OnAppPause: the span begins at a resume and ends
    // at the next pause.
    Grovik::AnalyticUAEvents::BeginYTimeSpentInXHours();
    // When the SDK is not up yet, activation is left to FBInitCallback.
    if (Platform::SocialSdk::IsInitialized())
    {
        Platform::SocialSdk::ActivateApp();
    }
}

void Bootstrap::AssignEventsToAnalyticsHandler()
{
}

// Gives back memory from two places: assets no longer in use and the cache of remote images.
void Bootstrap::HandleRecievedMemoryWarning()
{
    Platform::App::UnloadUnusedAssets();
    WebImage::ClearCache();
}

void Bootstrap::HandleSlowDeviceChecked()
{
    // The event carries no result, so banners are enabled whatever the check found. The call goes
    // straight to the ads manager, so an override of SetupBannerAdsEnabled has no effect here.
    Ads::AdsManager::Instance()->EnableBannerAds(true);
}

} // namespace Core
