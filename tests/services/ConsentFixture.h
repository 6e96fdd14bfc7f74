#pragma once

#include "../ads/AdsFixture.h"

#include "core/DeviceSettingsManager.h"
#include "core/native/DeviceSettings.h"
#include "core/savedata/SaveDataManager.h"
#include "platform/AdvertisingIdentifier.h"
#include "platform/Assets.h"
#include "platform/AttributionSdk.h"
#include "platform/EngineAnalytics.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/ScreenInfo.h"
#include "platform/ui/ScreenPoint.h"
#include "services/GDPRData.h"
#include "services/GDPRManager.h"
#include "services/ServiceTemplates.h"
#include "services/StoredConsent.h"
#include "ui/ScreenManager.h"

#include <memory>
#include <string>
#include <vector>

// A device whose region the test chooses.
class RegionDeviceSettings : public Core::DeviceSettings
{
public:
    explicit RegionDeviceSettings(std::string region) : m_region(std::move(region)) {}
    std::string GetRegion() override { return m_region; }

private:
    std::string m_region;
};

// The consent manager and its popups over the ads fixture (loopback backends, simulated ad
// network, a wall clock that follows the loop's): a portrait screen of 540 x 960 pixels with the
// root canvas, the consent templates with a one-tap asset of version "v1", a device of region
// "DE" that allows tracking, and no manager yet (Manager() makes one).
class ConsentFixture : public AdsFixture
{
protected:
    static constexpr int WIDTH = 540;
    static constexpr int HEIGHT = 960;

    void SetUp() override
    {
        AdsFixture::SetUp();
        Platform::AdvertisingIdentifier::ResetForTesting();
        Platform::AttributionSdk::ResetForTesting();
        Platform::EngineAnalytics::ResetForTesting();
        Platform::Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Platform::Font::ResetDefault();
        Platform::ScreenInfo::ResetForTesting();
        Platform::ScreenInfo::SetPixelSize(WIDTH, HEIGHT);
        Platform::EventSystem::ResetForTesting();
        // The analytics fixture made a manager to hold can-track; these tests start without one.
        if (Core::GDPR::GDPRManager* held = Core::GDPR::GDPRManager::Instance())
        {
            Platform::Engine::Get().Destroy(held->Object());
        }
        m_data.version = "v1";
        m_data.titleKey = "GDPR.Title";
        m_data.privacyPolicyVersion = "pp1";
        RegisterConsentTemplates(&m_data);
        m_canvas = Platform::SceneObject::Create("Canvas");
        m_canvas->AddComponent<Platform::Canvas>();
        m_canvas->AddComponent<Platform::CanvasScaler>();
        m_canvas->SetPersistent(true);
        ScreenManager::Instance()->SetRootCanvas(m_canvas);
        SetRegion("DE");
    }
    void TearDown() override
    {
        AdsFixture::TearDown();
        Platform::AdvertisingIdentifier::ResetForTesting();
        Platform::AttributionSdk::ResetForTesting();
        Platform::ScreenInfo::ResetForTesting();
        Platform::EventSystem::ResetForTesting();
        Platform::Font::ResetDefault();
        Platform::Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    static void SetRegion(const std::string& region)
    {
        Core::DeviceSettingsManager::Instance()->SetSettings(std::make_unique<RegionDeviceSettings>(region));
    }

    // The manager with the asset handed over, after the device answered its advertising request.
    Core::GDPR::GDPRManager* Manager(const GDPRData* data = nullptr)
    {
        Core::GDPR::GDPRManager* manager = Core::GDPR::GDPRManager::Instance();
        manager->SetGDPRData(data != nullptr ? data : &m_data);
        Frames(2);
        return manager;
    }

    // The settings document with this "gdpr" block (JSON members), announced as after a fetch.
    void ConsentSettings(const std::string& members) { ApplySettings("{\"gdpr\": {" + members + "}}", true); }

    static void StoreAnswer(const std::string& id, bool agreed, int64_t time)
    {
        Core::GDPR::StoredConsent::Store(id, agreed, time);
    }

    // Presses and lifts over the element (which must be on screen), a frame each.
    void Tap(const Platform::SceneObject* element)
    {
        ASSERT_NE(element, nullptr);
        Platform::Canvas::UpdateAll();
        const std::optional<glm::vec2> point = Platform::ScreenPoint::CentreOf(*element);
        ASSERT_TRUE(point.has_value()) << element->Name();
        Platform::Input::QueuePointer({Platform::PointerPhase::Down, 0, point->x, point->y});
        Frames(1);
        Platform::Input::QueuePointer({Platform::PointerPhase::Up, 0, point->x, point->y});
        Frames(1);
    }

    // The first active object of that name below root.
    static Platform::SceneObject* Find(const Platform::SceneObject* root, const std::string& name)
    {
        if (root == nullptr)
        {
            return nullptr;
        }
        for (Platform::SceneObject* child : root->Children())
        {
            if (!child->ActiveInHierarchy())
            {
                continue;
            }
            if (child->Name() == name)
            {
                return child;
            }
            if (Platform::SceneObject* found = Find(child, name))
            {
                return found;
            }
        }
        return nullptr;
    }

    // Consent entries that reached the live backend, after waiting for `count` of them.
    std::vector<TestSupport::ConsentEntry> WaitForConsents(size_t count)
    {
        PumpUntil([&] { return s_live->ConsentEntries().size() >= count; });
        return s_live->ConsentEntries();
    }

    // The sent analytics events of that name.
    static int Sent(const std::string& name)
    {
        int count = 0;
        for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
        {
            count += event.name == name ? 1 : 0;
        }
        return count;
    }

    GDPRData m_data;
    Platform::SceneObject* m_canvas = nullptr;
};
