#pragma once

#include "AnalyticsFixture.h"

#include "ads/AdsManager.h"
#include "core/Date.h"
#include "core/SlowDeviceCheck.h"
#include "core/events/AdEvents.h"
#include "core/events/InventoryEvents.h"
#include "core/events/MarketEvents.h"

#include "platform/SimulatedMediationSdk.h"
#include "platform/Time.h"

#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

// The ads manager over the simulated ad network, on the loopback backends: a fresh network per
// test (installed before the manager exists), the device counted as fast, and a wall clock that
// follows the loop's clock (epoch START at the loop's start), so pacing in epoch milliseconds
// and waits in game time move together.
class AdsFixture : public AnalyticsFixture
{
protected:
    static constexpr int64_t START = 1800000000000;

    void SetUp() override
    {
        AnalyticsFixture::SetUp();
        Core::SlowDeviceCheck::ResetForTesting();
        Core::SlowDeviceCheck::Disable();
        Core::Utils::Date::SetClockForTesting(
            [] { return START + static_cast<int64_t>(std::llround(Platform::Time::UnscaledTimeSinceStart() * 1000.0)); });
        UseNetwork(Platform::DefaultMediationProfile());
        m_adEvents = {
            Core::Events::AdEvents::AdStartedShow.Subscribe([this] { m_ads.push_back("AdStartedShow"); }),
            Core::Events::AdEvents::AdShown.Subscribe([this](const std::string& l) { m_ads.push_back("AdShown(" + l + ")"); }),
            Core::Events::AdEvents::InterstitialAdShown.Subscribe(
                [this](const std::string& l) { m_ads.push_back("InterstitialAdShown(" + l + ")"); }),
            Core::Events::AdEvents::CrossPromotionAdShown.Subscribe(
                [this](const std::string& l) { m_ads.push_back("CrossPromotionAdShown(" + l + ")"); }),
            Core::Events::AdEvents::RewardAdShown.Subscribe(
                [this](const std::string& l) { m_ads.push_back("RewardAdShown(" + l + ")"); }),
        };
    }
    void TearDown() override
    {
        Core::Events::AdEvents::AdStartedShow.Unsubscribe(m_adEvents[0]);
        Core::Events::AdEvents::AdShown.Unsubscribe(m_adEvents[1]);
        Core::Events::AdEvents::InterstitialAdShown.Unsubscribe(m_adEvents[2]);
        Core::Events::AdEvents::CrossPromotionAdShown.Unsubscribe(m_adEvents[3]);
        Core::Events::AdEvents::RewardAdShown.Unsubscribe(m_adEvents[4]);
        AnalyticsFixture::TearDown();
        Platform::MediationSdk::SetCurrent(nullptr);
        Core::SlowDeviceCheck::ResetForTesting();
    }

    // A fresh network of that profile (before the manager is made).
    void UseNetwork(Platform::MediationProfile profile)
    {
        auto sdk = std::make_unique<Platform::SimulatedMediationSdk>(std::move(profile));
        m_sdk = sdk.get();
        Platform::MediationSdk::SetCurrent(std::move(sdk));
    }

    // The manager, made and started (its first frame ran).
    Core::Ads::AdsManager* Ads()
    {
        Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
        if (!ads->HasStarted())
        {
            Frames(1);
        }
        return ads;
    }

    // Frames of 0.1 s.
    void Seconds(double seconds) { Frames(static_cast<int>(std::lround(seconds * 10.0)), 0.1); }

    // The analytics events sent so far whose names start with "ad_".
    static std::vector<std::string> AdAnalytics()
    {
        std::vector<std::string> names;
        for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
        {
            if (event.name.rfind("ad_", 0) == 0)
            {
                names.push_back(event.name);
            }
        }
        return names;
    }
    // The parameter of the last event of that name, as text ("" without one).
    static std::string LastParam(const std::string& event, const std::string& param)
    {
        const auto& events = Core::Analytics::Dispatcher::GetSentEvents();
        for (auto it = events.rbegin(); it != events.rend(); ++it)
        {
            if (it->name == event && it->params)
            {
                return Core::Analytics::Dispatcher::TextOf(it->params->Get(param));
            }
        }
        return {};
    }
    static void ClearAnalytics() { Core::Analytics::Dispatcher::ClearSentEvents(); }

    // The SDK calls made since the last call, as "Name xN" (sorted), and their total, written to
    // the test log under `road`.
    int ReportSdkCalls(const std::string& road)
    {
        int total = 0;
        std::string calls;
        for (const auto& [name, count] : m_sdk->Calls())
        {
            total += count;
            calls += (calls.empty() ? "" : ", ") + name + " x" + std::to_string(count);
        }
        std::cout << "[ SDK calls ] " << road << ": " << total << " (" << calls << ")" << std::endl;
        RecordProperty("sdk_calls: " + road, total);
        m_sdk->ClearCalls();
        return total;
    }

    Platform::SimulatedMediationSdk* m_sdk = nullptr;
    // The ad events of the hub, in order.
    std::vector<std::string> m_ads;
    std::vector<Core::Events::SubscriptionId> m_adEvents;
};
