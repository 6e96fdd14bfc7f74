/*
 * Sends named messages through NativeBridge to the AppDelegateLoudspeaker object and checks which
 * static event each one raises, what text the subscribers receive and what is logged. Most tests
 * follow one path: Instance() puts the receiver in place, the test subscribes to an event, and
 * SendMessage runs the handlers before it returns a result code. SetReadyForMessages goes the
 * other way, from C++ to the plug-in's Start call. The events and the bridge are process-wide
 * state, so the fixture resets the bridge around each test, and subscriptions are dropped before
 * the locals or fixture they refer to can be used again.
 */
#include "core/native/AppDelegateLoudspeaker.h"

#include "core/debugging/Debugger.h"
#include "core/native/NativePlugins.h"

#include "support/KernelFixture.h"

#include "platform/App.h"
#include "platform/Log.h"
#include "platform/NativeBridge.h"

#include <stdexcept>

using Core::Native::NativePlugins;
using Platform::NativeBridge;
using Platform::NativeMessageResult;

namespace
{

const char* const OBJECT = "AppDelegateLoudspeaker";

// Collects warning-level log lines for the logging test and clears static events on which tests
// leave handlers behind.
class AppDelegateLoudspeakerTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the bridge and debugger are
        // reset while it is in place.
        KernelFixture::SetUp();
        NativeBridge::ResetForTesting();
        Core::Debugging::Debugger::ResetForTesting();
        Core::Debugging::Debugger::SetDevelopmentOutput(true);
        // The listener captures this, so its handle has to be kept and removed in TearDown;
        // otherwise a later log line would write into a destroyed fixture. Levels other than
        // Warning are dropped, which keeps the count in the memory warning test meaningful.
        m_logHandle = Platform::Log::AddListener([this](Platform::LogLevel level, const std::string& text) {
            if (level == Platform::LogLevel::Warning)
            {
                m_warnings.push_back(text);
            }
        });
    }
    void TearDown() override
    {
        Platform::Log::RemoveListener(m_logHandle);
        Core::Debugging::Debugger::ResetForTesting();
        // Handlers on these events capture test locals by reference, and the events outlive the
        // test, so a leftover handler would touch dead variables at the next message. Events that
        // appear only in the argumentless table are missing here because that test unsubscribes by
        // id.
        for (auto* event : {&AppDelegateLoudspeaker::ReceivedMemoryWarning, &AppDelegateLoudspeaker::SignificantTimeChange,
                            &AppDelegateLoudspeaker::ApplicationWillTerminate,
                            &AppDelegateLoudspeaker::ApplicationReadyToRecieveMessages,
                            &AppDelegateLoudspeaker::ApplicationDidBecomeActive})
        {
            event->Clear();
        }
        // These events carry a string, so their pointer type differs from the ones above and one
        // initializer list cannot hold both.
        for (auto* event : {&AppDelegateLoudspeaker::RegisteredForRemoteNotifications,
                            &AppDelegateLoudspeaker::ReceivedRemoteNotification, &AppDelegateLoudspeaker::OpenURL})
        {
            event->Clear();
        }
        NativeBridge::ResetForTesting();
        KernelFixture::TearDown();
    }

    // Matches a part of a line, so the tests do not depend on the full wording of a warning.
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : m_warnings)
        {
            if (line.find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    uint64_t m_logHandle = 0;
    std::vector<std::string> m_warnings;
};

TEST_F(AppDelegateLoudspeakerTest, TheSingletonLivesOnTheObjectTheNativeSideAddresses)
{
    AppDelegateLoudspeaker* bridge = AppDelegateLoudspeaker::Instance();
    ASSERT_NE(bridge, nullptr);
    EXPECT_EQ(bridge->Object()->Name(), OBJECT);
    // The bridge finds its target by object name and method name as plain strings, so renaming
    // either one would stop delivery without a compile error.
    EXPECT_TRUE(NativeBridge::HasMessageReceiver(OBJECT, "_BroadcastUIApplicationDidOpenURL"));
}

TEST_F(AppDelegateLoudspeakerTest, MessagesWithATextRaiseTheirEventWithTheTextAsSent)
{
    // Subscribing needs no instance since the events are static, but a message needs the receiver
    // object to exist.
    AppDelegateLoudspeaker::Instance();
    std::vector<std::string> got;
    AppDelegateLoudspeaker::RegisteredForRemoteNotifications.Subscribe(
        [&](const std::string& s) { got.push_back("token:" + s); });
    AppDelegateLoudspeaker::ReceivedRemoteNotification.Subscribe(
        [&](const std::string& s) { got.push_back("remote:" + s); });
    AppDelegateLoudspeaker::OpenURL.Subscribe([&](const std::string& s) { got.push_back("url:" + s); });

    // The edge cases are an empty token, which still raises its event, and a payload that is not
    // valid JSON, which shows that the text is passed on without being parsed.
    const std::pair<const char*, const char*> messages[] = {
        {"_BroadcastUIApplicationDidRegisterForRemoteNotificationsNotification", ""},
        {"_BroadcastUIApplicationDidRegisterForRemoteNotificationsNotification", "abc123"},
        {"_BroadcastUIApplicationDidReceiveRemoteNotificationNotification", "{\"not\": json"},
        {"_BroadcastUIApplicationDidOpenURL", "zorblit://open?x=1"},
    };
    for (const auto& [method, text] : messages)
    {
        EXPECT_EQ(NativeBridge::SendMessage(OBJECT, method, text), NativeMessageResult::Delivered) << method;
    }
    // One shared list checks the order as well as the content: four messages give four entries,
    // each with the prefix of the event that was raised.
    EXPECT_EQ(got, (std::vector<std::string>{"token:", "token:abc123", "remote:{\"not\": json",
                                             "url:zorblit://open?x=1"}));
}

TEST_F(AppDelegateLoudspeakerTest, EveryArgumentlessMessageRaisesItsOwnEventOnly)
{
    AppDelegateLoudspeaker::Instance();
    using Event = Core::Events::HubEvent<>;
    // Pairs each message name with the event it must raise. The position in this table is also the
    // index into counts and ids.
    const std::pair<const char*, Event*> table[] = {
        {"_BroadcastUIApplicationDidFailToRegisterForRemoteNotificationsNotification",
         &AppDelegateLoudspeaker::FailedToRegisterForRemoteNotifications},
        {"_BroadcastUIApplicationDidReceiveLocalNotificationNotification",
         &AppDelegateLoudspeaker::ReceivedLocalNotification},
        {"_BroadcastUIApplicationDidReceiveMemoryWarningNotification", &AppDelegateLoudspeaker::ReceivedMemoryWarning},
        {"_BroadcastUIApplicationSignificantTimeChangeNotification", &AppDelegateLoudspeaker::SignificantTimeChange},
        {"_BroadcastUIApplicationWillChangeStatusBarFrameNotification",
         &AppDelegateLoudspeaker::WillChangeStatusBarFrame},
        {"_BroadcastUIApplicationWillChangeStatusBarOrientationNotification",
         &AppDelegateLoudspeaker::WillChangeStatusBarOrientation},
        {"_BroadcastUIApplicationDidFinishLaunchingNotification",
         &AppDelegateLoudspeaker::ApplicationDidFinishLaunching},
        {"_BroadcastUIApplicationDidBecomeActiveNotification", &AppDelegateLoudspeaker::ApplicationDidBecomeActive},
        {"_BroadcastUIApplicationWillResignActiveNotification", &AppDelegateLoudspeaker::ApplicationWillResignActive},
        {"_BroadcastUIApplicationWillTerminateNotification", &AppDelegateLoudspeaker::ApplicationWillTerminate},
    };
    std::vector<int> counts(std::size(table), 0);
    std::vector<Core::Events::SubscriptionId> ids;
    for (size_t i = 0; i < std::size(table); ++i)
    {
        // The index is captured by value because i changes, while counts is captured by reference
        // so that the handler's increments are visible below.
        ids.push_back(table[i].second->Subscribe([&counts, i] { ++counts[i]; }));
    }
    for (size_t i = 0; i < std::size(table); ++i)
    {
        // Text sent with an argumentless message is ignored.
        EXPECT_EQ(NativeBridge::SendMessage(OBJECT, table[i].first, "ignored"), NativeMessageResult::Delivered);
        for (size_t j = 0; j < std::size(table); ++j)
        {
            // Messages go out in table order, so after message i the entries up to i stand at 1
            // and later ones at 0. After the third message the counts are 1, 1, 1, 0 and so on; a
            // message wired to a wrong event breaks the pattern at once.
            EXPECT_EQ(counts[j], j <= i ? 1 : 0) << table[i].first << " -> " << table[j].first;
        }
    }
    for (size_t i = 0; i < std::size(table); ++i)
    {
        // counts goes out of scope with the test, and several of these events are not cleared in
        // TearDown, so each handler has to be removed here.
        table[i].second->Unsubscribe(ids[i]);
    }
}

TEST_F(AppDelegateLoudspeakerTest, AMemoryWarningIsLoggedOnlyWhenSomeoneListens)
{
    AppDelegateLoudspeaker::Instance();
    const char* memoryWarning = "_BroadcastUIApplicationDidReceiveMemoryWarningNotification";
    // With no subscriber the message still counts as delivered; only the log line is left out.
    EXPECT_EQ(NativeBridge::SendMessage(OBJECT, memoryWarning), NativeMessageResult::Delivered);
    EXPECT_FALSE(Logged("memory warning"));

    int heard = 0;
    AppDelegateLoudspeaker::ReceivedMemoryWarning.Subscribe([&] { ++heard; });
    NativeBridge::SendMessage(OBJECT, memoryWarning);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(Logged("memory warning"));

    // The other two logged notifications log the same way; the rest never do.
    AppDelegateLoudspeaker::SignificantTimeChange.Subscribe([] {});
    AppDelegateLoudspeaker::ApplicationWillTerminate.Subscribe([] {});
    AppDelegateLoudspeaker::ApplicationDidBecomeActive.Subscribe([] {});
    // Three messages follow, but the one for becoming active logs nothing, so the number of
    // warnings grows by two.
    size_t before = m_warnings.size();
    NativeBridge::SendMessage(OBJECT, "_BroadcastUIApplicationSignificantTimeChangeNotification");
    NativeBridge::SendMessage(OBJECT, "_BroadcastUIApplicationWillTerminateNotification");
    NativeBridge::SendMessage(OBJECT, "_BroadcastUIApplicationDidBecomeActiveNotification");
    EXPECT_EQ(m_warnings.size(), before + 2);
}

TEST_F(AppDelegateLoudspeakerTest, ReadyForMessagesAnnouncesThenStartsThePluginOnce)
{
    std::vector<std::string> order;
    // The responder stands in for the plug-in and writes into the same list as the event handler,
    // which makes the order of announcement and start visible.
    NativeBridge::SetResponder(NativePlugins::APP_LOUDSPEAKER, "Start", [&](const Platform::NativeArgs& args) {
        EXPECT_TRUE(args.empty());
        order.push_back("start");
        return Platform::NativeValue{};
    });
    AppDelegateLoudspeaker::ApplicationReadyToRecieveMessages.Subscribe([&] { order.push_back("ready"); });
    AppDelegateLoudspeaker::Instance()->SetReadyForMessages();
    EXPECT_EQ(order, (std::vector<std::string>{"ready", "start"}));

    // Without a listener the plug-in is still started.
    AppDelegateLoudspeaker::ApplicationReadyToRecieveMessages.Clear();
    AppDelegateLoudspeaker::Instance()->SetReadyForMessages();
    EXPECT_EQ(order.back(), "start");
    // order already ended in start after the first call, so this count is what shows the second
    // start: one for each SetReadyForMessages call, two in all.
    EXPECT_EQ(NativeBridge::CallCount(NativePlugins::APP_LOUDSPEAKER, "Start"), 2);
}

TEST_F(AppDelegateLoudspeakerTest, AFailingStartReachesTheCaller)
{
    // The explicit return type is needed because a body that only throws would otherwise be
    // deduced as returning void. The bridge turns the runtime_error into a NativeCallError, which
    // SetReadyForMessages lets through.
    NativeBridge::SetResponder(NativePlugins::APP_LOUDSPEAKER, "Start", [](const Platform::NativeArgs&) -> Platform::NativeValue {
        throw std::runtime_error("plug-in missing");
    });
    EXPECT_THROW(AppDelegateLoudspeaker::Instance()->SetReadyForMessages(), Platform::NativeCallError);
}

TEST_F(AppDelegateLoudspeakerTest, OnceStartedTheApplicationsMemoryWarningsArriveAsMessages)
{
    // The start has to come before the warning is raised, since it is what connects the
    // application's own memory warning to the message path.
    AppDelegateLoudspeaker::Instance()->SetReadyForMessages();
    int heard = 0;
    AppDelegateLoudspeaker::ReceivedMemoryWarning.Subscribe([&] { ++heard; });
    Platform::App::RaiseMemoryWarning();
    EXPECT_EQ(heard, 1);
}

TEST_F(AppDelegateLoudspeakerTest, AThrowingSubscriberStopsItsSendAndIsCaughtAtTheDispatchBoundary)
{
    AppDelegateLoudspeaker::Instance();
    std::vector<std::string> got;
    // Handlers run in the order of subscription, so the throwing one goes first and the recording
    // one behind it is not reached.
    AppDelegateLoudspeaker::OpenURL.Subscribe([&](const std::string&) { throw std::runtime_error("subscriber failed"); });
    AppDelegateLoudspeaker::OpenURL.Subscribe([&](const std::string& s) { got.push_back(s); });

    // The exception does not leave SendMessage; it shows up as the result Failed.
    EXPECT_EQ(NativeBridge::SendMessage(OBJECT, "_BroadcastUIApplicationDidOpenURL", "a"), NativeMessageResult::Failed);
    EXPECT_TRUE(got.empty());
    // The bridge still delivers later messages.
    AppDelegateLoudspeaker::OpenURL.Clear();
    AppDelegateLoudspeaker::OpenURL.Subscribe([&](const std::string& s) { got.push_back(s); });
    EXPECT_EQ(NativeBridge::SendMessage(OBJECT, "_BroadcastUIApplicationDidOpenURL", "b"),
              NativeMessageResult::Delivered);
    EXPECT_EQ(got, (std::vector<std::string>{"b"}));
}

} // namespace
