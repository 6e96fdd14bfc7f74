#pragma once

#include "core/MonoSingleton.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class GDPRData;

namespace Platform
{
class SceneObject;
}

namespace Core
{

// The object that starts the whole app. A scene object of the first scene carries the game's
// subclass; when it is created it registers as the singleton, builds the ordered start-up
// list, lets the subclass extend it, makes five direct calls and runs the list. Afterwards it
// handles the permission request at start, the back key, pause and resume, and memory warnings.
// The saves of the shared preferences made while it is created reach the disk in one
// transaction at the end (Platform::Preferences::SharedSaveGathering).
class Bootstrap : public MonoSingleton<Bootstrap>
{
public:
    static constexpr const char* PERMISSIONS_ASKED = "permissions_asked";

    struct InitStep
    {
        std::string name;
        std::function<void()> action;
    };

    const std::vector<InitStep>& GetInitList() const { return m_initList; }
    int64_t GetSessionLaunchedTime() const { return m_sessionLaunchedTime; }

    // Designer-set references of the first scene.
    void SetCanvas(Platform::SceneObject* canvas) { m_canvas = canvas; }
    void SetGDPRData(const GDPRData* data) { m_gdprData = data; }
    void SetThemeManagerTemplate(const std::string& templatePath) { m_prefabThemeManager = templatePath; }

    virtual const GDPRData* GetGDPRData();

    // Remote images take their cache time-out from the settings manager's document, and their
    // disk cache is brought within bounds. Part of every start, whatever the list holds.
    static void InitWebImage();

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnAppPause(bool paused) override;

protected:
    void Init() override;
    virtual void AmmendInitList();
    virtual void InitDebugger();
    virtual void InitUnversionedClass();
    virtual void InitClientAB();
    virtual void InitMappingsShouldNowBeSet();
    virtual void InitFacebook();
    virtual void InitServer();
    virtual void InitGameSettings();
    virtual void InitSaveDataManager();
    virtual void InitCrossPromotionInterstitialsAndBanners();
    virtual void InitAnalytics();
    virtual void InitNotifications();
    virtual void InitAdsManager();
    virtual void SetupBannerAdsEnabled();
    virtual void SetupLoadInterstitial();
    virtual void CheckProjectEnableSlowDeviceCheck();
    virtual void InitRandomAIName();
    virtual void InitAdsCanShowInterstitial();
    virtual void InitProductManager();
    virtual void InitBankManager();
    virtual void InitAppsFlyer();
    virtual void InitTenjin();
    virtual void InitScreenManager();
    virtual void InitUseStats();
    virtual void InitGDPR();
    virtual void SendBootUAEvents();
    virtual void InitMenuObserver();
    virtual void InitPlayerHandler();
    virtual void InitRateAppManager();
    virtual void InitCrossPromotionManager();
    virtual void InitHapticFeedback();
    virtual void InitAppDelegateLoudspeaker();
    virtual void InitDeviceSettingsManager();
    virtual void InitInventoryItemManager();
    virtual void InitThemeManager();
    virtual void AskAndroidPermissions();
    virtual void ProcessUnPause();
    virtual void AssignEventsToAnalyticsHandler();

    void AddInitStep(const std::string& name, std::function<void()> action);

    Platform::SceneObject* m_canvas = nullptr;
    const GDPRData* m_gdprData = nullptr;
    std::string m_prefabThemeManager;
    std::vector<InitStep> m_initList;
    int64_t m_sessionLaunchedTime = 0;
    // A session runs from creation or a resume to the next pause; a second pause without a
    // resume between them ends nothing and reports no length.
    bool m_sessionOpen = false;

private:
    void GenerateInitList();
    void RunInitList();
    void FBInitCallback();
    void HandleRecievedMemoryWarning();
    void HandleSlowDeviceChecked();

    float m_timeScaleBeforeHide = 1.0f;
    bool m_hiddenBySocialSdk = false;
};

} // namespace Core
