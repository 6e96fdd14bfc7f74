/*
 * Checks when the event hub writes its "sent" log line, by counting captured engine log lines next
 * to the calls its subscribers receive. The fixture switches development output on and collects
 * the log text. The test then sends events with no subscriber, with a subscriber whose owner is
 * destroyed, and with a live one. The events are reached without an instance, so subscriptions
 * would carry over into other tests if TearDown did not clear them.
 */
#include "backend/GrovikEvents.h"
#include "core/BaseBehaviour.h"
#include "core/debugging/Debugger.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "support/KernelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;
using Grovik::Utils::GrovikEvents;

namespace
{

class Listener : public Core::BaseBehaviour
{
};

// Development output on, so the hub's log lines reach the engine log.
class GrovikEventsTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        Debugger::ResetForTesting();
        Debugger::Init(typeid(SharedSystems::Systems), nullptr);
        Debugger::SetDevelopmentOutput(true);
        m_handle = Platform::Log::AddListener([this](Platform::LogLevel, const std::string& text) { m_lines.push_back(text); });
    }
    void TearDown() override
    {
        // The log callback captures this fixture, so it has to go before the fixture does.
        Platform::Log::RemoveListener(m_handle);
        GrovikEvents::NetworkStatusChanged.Clear();
        GrovikEvents::BankFetched.Clear();
        Debugger::ResetForTesting();
        KernelFixture::TearDown();
    }

    size_t LinesWith(const std::string& part) const
    {
        size_t count = 0;
        for (const std::string& line : m_lines)
        {
            // A line adds one however often the text occurs in it.
            count += line.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    std::vector<std::string> m_lines;
    uint64_t m_handle = 0;
};

} // namespace

TEST_F(GrovikEventsTest, AnEventIsLoggedAsSentOnlyWhileALiveListenerHearsIt)
{
    // No listener, then one whose owner is destroyed: nothing is heard and nothing is logged.
    GrovikEvents::SendNetworkStatusChangedEvent(true);
    Listener* owner = Platform::SceneObject::CreateWith<Listener>("listener");
    int heard = 0;
    GrovikEvents::NetworkStatusChanged.Subscribe(owner, [&](bool) { ++heard; });
    GrovikEvents::BankFetched.Subscribe(owner, [&] { ++heard; });
    Platform::SceneObject::Destroy(owner->Object());
    GrovikEvents::SendNetworkStatusChangedEvent(true);
    GrovikEvents::SendBankFetchedEvent();
    EXPECT_EQ(heard, 0);
    EXPECT_EQ(LinesWith("Event NetworkStatusChanged sent"), 0u);
    EXPECT_EQ(LinesWith("Event BankFetched sent"), 0u);

    // A live listener beside the dead one: heard and logged once per send.
    Listener* live = Platform::SceneObject::CreateWith<Listener>("live");
    GrovikEvents::NetworkStatusChanged.Subscribe(live, [&](bool) { ++heard; });
    GrovikEvents::SendNetworkStatusChangedEvent(false);
    EXPECT_EQ(heard, 1);
    // The count covers the whole test: the two earlier sends of this event added nothing, so the
    // single line belongs to the last send.
    EXPECT_EQ(LinesWith("Event NetworkStatusChanged sent"), 1u);
}
