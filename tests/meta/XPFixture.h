#pragma once

// The XP system over the packaged catalogue and ball skins: the save store, the settings
// document of the test (its "xpSystemSettings" block), the theme manager with the packaged
// descriptors, the ads manager over the simulated network (a video loaded), the screen stack on a
// root canvas, and a seeded generator for every XP draw.
#include "ads/AdsFixture.h"
#include "meta/PackagedCatalogue.h"

#include "core/events/XPSystemEvents.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/ZorblitServerObjects.h"
#include "meta/InventoryItemManager.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/MutationHistoryManager.h"
#include "meta/ThemeTemplates.h"
#include "meta/XPManager.h"
#include "meta/XPTemplates.h"
#include "meta/objects/InventoryItem.h"
#include "ui/PopupNoConnection.h"
#include "ui/ScreenManager.h"
#include "ui/UIEvents.h"

#include "platform/App.h"
#include "platform/Assets.h"
#include "services/LocalisationManager.h"
#include "services/TextManager.h"
#include "platform/Random.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/Input.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class XPFixture : public AdsFixture
{
protected:
    // Ten levels that need 100 XP each, balls at 100 %.
    static constexpr const char* TEN_LEVELS = R"([
        {"levelNumber": 1, "xpToComplete": 100, "categoryChance": [{"category": "balls", "percentage": 100}]}])";

    void SetUp() override
    {
        AdsFixture::SetUp();
        m_previousAssets = Platform::Assets::Root();
        Platform::ScreenInfo::SetPixelSize(750, 1334);
        ZorblitServerObjects::RegisterFrameworkContentTypes();
        ZorblitServerObjects::RegisterGameTypes();
        RegisterThemeTemplates();
        RegisterXPTemplates();
        PopupNoConnection::RegisterTemplate();
        m_events = {
            Core::Events::XPSystemEvents::XPUpdated.Subscribe([this](int xp) { m_journal.push_back("XPUpdated " + std::to_string(xp)); }),
            Core::Events::XPSystemEvents::LevelUp.Subscribe([this] { m_journal.push_back("LevelUp"); }),
            Core::Events::XPSystemEvents::XPBarFinishedFilling.Subscribe(
                [this](bool reward) { m_journal.push_back(std::string("Finished ") + (reward ? "true" : "false")); }),
            UIEvents::XPRewardClosed.Subscribe([this] { m_journal.push_back("XPRewardClosed"); }),
            UIEvents::XPRewardOpened.Subscribe([this] { m_journal.push_back("XPRewardOpened"); }),
        };
        m_equipSubscription = UIEvents::XPRewardEquip.Subscribe([this](const std::string& c) { m_journal.push_back("XPRewardEquip " + c); });
    }
    void TearDown() override
    {
        Core::Events::XPSystemEvents::XPUpdated.Unsubscribe(m_events[0]);
        Core::Events::XPSystemEvents::LevelUp.Unsubscribe(m_events[1]);
        Core::Events::XPSystemEvents::XPBarFinishedFilling.Unsubscribe(m_events[2]);
        UIEvents::XPRewardClosed.Unsubscribe(m_events[3]);
        UIEvents::XPRewardOpened.Unsubscribe(m_events[4]);
        UIEvents::XPRewardEquip.Unsubscribe(m_equipSubscription);
        AdsFixture::TearDown();
        Platform::ScreenInfo::ResetForTesting();
        Platform::Assets::SetRoot(m_previousAssets);
        Core::Localisation::LocalisationManager::ResetForTesting();
    }

    // One app start: the settings (the members of "xpSystemSettings"; none: no block), the
    // catalogue and descriptors, the XP manager with the seeded generator; with ads, a rewarded
    // video is loaded and the canvas stands.
    Core::XP::XPManager* Start(const std::string& xpSettings, bool ads = true,
                               std::vector<Platform::MediationScriptStep> rewardedScript = {})
    {
        if (!rewardedScript.empty())
        {
            Platform::MediationProfile profile = Platform::DefaultMediationProfile();
            profile.rewardedScript = std::move(rewardedScript);
            UseNetwork(profile);
        }
        Offline(false);
        Core::Utils::SaveDataManager::Instance();
        ApplySettings(xpSettings.empty() ? std::string("{}") : R"({"xpSystemSettings": {)" + xpSettings + "}}");
        Platform::Templates::Instantiate(InventoryItemThemeManager::PREFAB_NAME);
        HandPackagedCatalogue();
        if (ads)
        {
            Ads();
            Seconds(1.1);
        }
        m_canvas = Platform::SceneObject::Create("Canvas");
        m_canvas->AddComponent<Platform::Canvas>();
        m_canvas->AddComponent<Platform::CanvasScaler>();
        ScreenManager::Instance()->SetRootCanvas(m_canvas);
        Core::XP::XPManager* xp = Core::XP::XPManager::Instance();
        xp->SetRandom(&m_random);
        Platform::Assets::SetRoot(AssetsRoot());
        Core::Localisation::LocalisationManager::ResetForTesting();
        Core::Localisation::TextManager::Initialize();
        ClearAnalytics();
        m_journal.clear();
        return xp;
    }

    // The built assets (with the generated pictures) when they are there, else the sources.
    static std::string AssetsRoot()
    {
        const std::string built = std::string(ZORBLIT_BINARY_DIR) + "/assets";
        return std::filesystem::exists(built + "/Configs") ? built : std::string(ZORBLIT_SOURCE_DIR) + "/assets";
    }

    static std::shared_ptr<GrovikObjects::InventoryItem> Item(const std::string& clientID)
    {
        return InventoryItemManager::Instance()->GetInventoryItemWithClientID(clientID);
    }
    // The player comes to own these items (through the change log).
    static void Own(const std::vector<std::string>& clientIDs)
    {
        for (const std::string& id : clientIDs)
        {
            MutationHistoryManager::Instance()->DoInventoryTransaction(Item(id)->code.value_or(""), 1);
        }
    }
    static int Quantity(const std::string& clientID)
    {
        return InventoryItemManager::Instance()->GetPlayerInventoryQuantityOfInventoryItem(Item(clientID));
    }
    // Every ball but these (and the default "Character").
    static void OwnAllBut(const std::vector<std::string>& keep)
    {
        for (const char* id : {"Tangerine", "Bubblegum", "Ocean", "Bumblebee", "Mint", "Lava", "Saturn", "Gold", "Midnight"})
        {
            if (std::find(keep.begin(), keep.end(), id) == keep.end())
            {
                Own({id});
            }
        }
    }

    // The names of the analytics events sent whose names are in the list, in order.
    static std::vector<std::string> Sent(const std::vector<std::string>& names)
    {
        std::vector<std::string> sent;
        for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
        {
            if (std::find(names.begin(), names.end(), event.name) != names.end())
            {
                sent.push_back(event.name);
            }
        }
        return sent;
    }
    // One parameter of every event of that name, as text.
    static std::vector<std::string> Params(const std::string& name, const std::string& param)
    {
        std::vector<std::string> values;
        for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
        {
            if (event.name == name && event.params)
            {
                values.push_back(Core::Analytics::Dispatcher::TextOf(event.params->Get(param)));
            }
        }
        return values;
    }

    // A player's tap (press and lift) on the middle of the element, and a frame for it to land.
    void Tap(const Platform::RectTransform* element)
    {
        ASSERT_NE(element, nullptr);
        // Where the element stands now (the layout runs before each pointer event, too).
        Platform::Canvas::UpdateAll();
        const auto corners = element->WorldCorners();
        const glm::vec3 middle = (corners[0] + corners[2]) * 0.5f;
        Platform::Input::QueuePointer({Platform::PointerPhase::Down, 0, middle.x, middle.y});
        Platform::Input::QueuePointer({Platform::PointerPhase::Up, 0, middle.x, middle.y});
        Frames(1);
    }

    static void Offline(bool offline)
    {
        if (offline)
        {
            Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
        }
        else
        {
            Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
        }
    }

    std::filesystem::path m_previousAssets;
    Platform::Random m_random{7};
    Platform::SceneObject* m_canvas = nullptr;
    std::vector<std::string> m_journal;
    std::vector<Core::Events::SubscriptionId> m_events;
    Core::Events::SubscriptionId m_equipSubscription = Core::Events::NO_SUBSCRIPTION;
};
