/*
 * Drives the forced upgrade popup through a direct show and through server replies that refuse the
 * running version. The fixture empties the shared template registry entry and the dispatcher's
 * static event list around each test, then routes opened URLs into a vector. In the server tests a
 * reply is queued first, the request follows, and the pump runs until the client pauses its queue;
 * popups and events are counted only after that. LivePopups and ForcedUpgradeEvents do that
 * counting, so a duplicate popup and a duplicate report are told apart.
 */
#include "ui/PopupForceUpgrade.h"

#include "ads/Dispatcher.h"
#include "backend/BackendFixture.h"
#include "core/Application.h"
#include "core/BuildConfig.h"
#include "core/events/GeneralEvents.h"
#include "game/ZorblitServer.h"
#include "platform/Engine.h"
#include "platform/Templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Analytics::Dispatcher;

namespace
{

// The engine's search can return components already marked destroyed, so these are filtered out;
// otherwise a popup on its way out would count as a second one.
std::vector<PopupForceUpgrade*> LivePopups()
{
    std::vector<PopupForceUpgrade*> live;
    for (PopupForceUpgrade* popup : Platform::Engine::Get().FindComponentsOfType<PopupForceUpgrade>())
    {
        if (!popup->IsDestroyed())
        {
            live.push_back(popup);
        }
    }
    return live;
}

// Counts by event name, so other analytics events sent during a test don't disturb the expected
// count of one.
size_t ForcedUpgradeEvents()
{
    size_t count = 0;
    for (const Dispatcher::SentEvent& event : Dispatcher::GetSentEvents())
    {
        count += event.name == PopupForceUpgrade::FORCED_UPGRADE_EVENT ? 1 : 0;
    }
    return count;
}

class PopupForceUpgradeTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // The registry outlives a single test. Removing the entry here means a template left by an
        // earlier test can't stand in for this one's setup.
        Platform::Templates::Unregister(PopupForceUpgrade::PREFAB_NAME);
        Dispatcher::ClearSentEvents();
        // The lambda stores the URL in this fixture and returns true, so a test can compare what
        // would have been opened.
        Platform::App::SetUrlOpener([this](const std::string& url)
                                    {
                                        m_opened.push_back(url);
                                        return true;
                                    });
    }
    void TearDown() override
    {
        BackendFixture::TearDown();
        Platform::Templates::Unregister(PopupForceUpgrade::PREFAB_NAME);
        Dispatcher::ClearSentEvents();
    }

    std::vector<std::string> m_opened;
};

TEST_F(PopupForceUpgradeTest, StaysOpenReportsItselfAndOpensTheStore)
{
    PopupForceUpgrade::RegisterTemplate();
    PopupForceUpgrade* popup = PopupBase::ShowPopup<PopupForceUpgrade>(PopupForceUpgrade::PREFAB_NAME);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(PopupBase::NumPopupsActive(), 1);

    // Shown once, reported once with the running version.
    ASSERT_EQ(ForcedUpgradeEvents(), 1u);
    // The assertion above guarantees at least one event, which back() needs. The reference points
    // into the dispatcher's list, so it is read before anything else is sent.
    const Dispatcher::SentEvent& event = Dispatcher::GetSentEvents().back();
    ASSERT_TRUE(event.params);
    EXPECT_EQ(event.params->Get("game_edition_version").AsString(), Core::Utils::Application::GetApplicationVersion());

    // Neither the back key nor a close takes it away.
    Core::Events::GeneralEvents::SendSystemBackPressedEvent();
    popup->Close();
    // The same close through the base type. Were Close merely hidden by the derived class and not
    // overridden, this call would reach the base version and take the popup away.
    static_cast<PopupBase*>(popup)->Close();
    // Gives a close that takes effect over later frames time to show before the popup is counted.
    Frames(2);
    EXPECT_EQ(LivePopups().size(), 1u);
    EXPECT_EQ(PopupBase::NumPopupsActive(), 1);
    EXPECT_TRUE(PopupBase::IsTherePopupActive());

    popup->OnUpgradePressed();
    EXPECT_EQ(m_opened, std::vector<std::string>{Core::BuildConfig::STORE_URL});
}

TEST_F(PopupForceUpgradeTest, RequiredUpdateReplyShowsOnePopupAndTheQueueStaysPaused)
{
    StoreIdentity();
    ZorblitServer* client = ZorblitServer::Instance();
    ASSERT_NE(client, nullptr);

    // Starts from an ordinary successful reply and changes just the status, so VERSION_ERROR alone
    // is what makes the client pause.
    TestSupport::ContentReply refused = TestSupport::ContentReply::Ok();
    refused.httpStatus = Grovik::Server::VERSION_ERROR;
    s_live->Enqueue("GET", "bank", refused);
    CallbackLog bank;
    Queue(MakeRequest("bank"), bank);
    ASSERT_TRUE(PumpUntil([&] { return client->IsQueuePaused(); }));
    Frames(3);
    // One refusal, one popup, one report.
    EXPECT_EQ(LivePopups().size(), 1u);
    EXPECT_EQ(ForcedUpgradeEvents(), 1u);
    EXPECT_EQ(PopupBase::NumPopupsActive(), 1);
    // Kept so the check after the second request compares with the count at this point.
    const size_t shown = LivePopups().size();

    // Later requests are queued but never sent; no further popup appears.
    CallbackLog later;
    Queue(MakeRequest("inventory"), later);
    PumpFor(5.0, 0.5);
    EXPECT_TRUE(client->IsQueuePaused());
    EXPECT_EQ(s_live->CallsTo("inventory").size(), 0u);
    EXPECT_EQ(LivePopups().size(), shown);
    // The counts are unsigned, so a sum of zero means neither callback log got an answer: not the
    // refused request, nor the one still waiting.
    EXPECT_EQ(bank.Answers() + later.Answers(), 0u);
}

TEST_F(PopupForceUpgradeTest, TwoUpdateRepliesOfOneRunShowOnePopup)
{
    StoreIdentity();
    ZorblitServer* client = ZorblitServer::Instance();
    ASSERT_NE(client, nullptr);
    TestSupport::ContentReply refused = TestSupport::ContentReply::Ok();
    refused.httpStatus = Grovik::Server::VERSION_ERROR;
    // Both refusals are queued up front, one for each endpoint, so the second is ready when the
    // queue is released below.
    s_live->Enqueue("GET", "bank", refused);
    s_live->Enqueue("GET", "currencies", refused);
    CallbackLog bank;
    Queue(MakeRequest("bank"), bank);
    ASSERT_TRUE(PumpUntil([&] { return client->IsQueuePaused(); }));
    // Something lets the queue go on, and the next reply refuses this version again.
    client->UnPauseQueue();
    CallbackLog currencies;
    Queue(MakeRequest("currencies"), currencies);
    // Both conditions matter: the call count shows the second request really went out, and the
    // pause shows its reply was handled. Waiting for the call alone could count popups before the
    // second refusal had any effect.
    ASSERT_TRUE(PumpUntil([&] { return s_live->CallsTo("currencies").size() == 1u && client->IsQueuePaused(); }));
    Frames(3);
    EXPECT_EQ(LivePopups().size(), 1u);
    EXPECT_EQ(ForcedUpgradeEvents(), 1u);
    EXPECT_EQ(PopupBase::NumPopupsActive(), 1);
}

} // namespace
