/*
 * Exercises both directions of the bridge: calls out to native methods, answered by responders set
 * per class and method name, and messages coming in to handlers registered per object and method
 * name. The bridge's tables, call record and counters are shared by the whole process, so the
 * fixture resets them before and after each test. Several tests give a handler an owning
 * component, whose life and active state decide whether a message is delivered. Failures surface
 * differently by direction: an outgoing call throws NativeCallError, while an incoming message
 * returns a result code and logs.
 */
#include "platform/NativeBridge.h"

#include "support/KernelFixture.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"

#include <stdexcept>

using namespace Platform;

namespace
{

class NativeBridgeTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        NativeBridge::ResetForTesting();
        // Collects warnings and anything more severe, so that a test can check what the bridge
        // reported without seeing ordinary messages.
        m_logHandle = Log::AddListener([this](LogLevel level, const std::string& text) {
            if (level >= LogLevel::Warning)
            {
                m_logged.push_back(text);
            }
        });
    }
    void TearDown() override
    {
        // The listener captures this fixture and so has to go before the fixture does.
        Log::RemoveListener(m_logHandle);
        NativeBridge::ResetForTesting();
        KernelFixture::TearDown();
    }

    uint64_t m_logHandle = 0;
    std::vector<std::string> m_logged;
};

// An empty component: the tests need just its identity as an owner and the scene object it sits
// on.
class Receiver : public Component
{
};

TEST_F(NativeBridgeTest, CallsAreAnsweredByTheirResponderWithTheirArgumentsAndRecorded)
{
    NativeBridge::SetResponder("a.B", "Echo", [](const NativeArgs& args) -> NativeValue {
        return std::get<std::string>(args.at(0)) + std::to_string(std::get<int>(args.at(1)));
    });
    NativeBridge::SetResponder("a.B", "Count", [](const NativeArgs&) -> NativeValue { return 3; });
    NativeBridge::SetResponder("a.B", "Flag", [](const NativeArgs&) -> NativeValue { return true; });
    // A method without a result answers with an empty value, which Call<void> accepts.
    NativeBridge::SetResponder("a.B", "Start", [](const NativeArgs&) -> NativeValue { return {}; });

    // The argument is spelled as std::string because the responder reads it with std::get, which
    // demands exactly that type.
    EXPECT_EQ(NativeBridge::Call<std::string>("a.B", "Echo", {std::string("x"), 7}), "x7");
    EXPECT_EQ(NativeBridge::Call<int>("a.B", "Count"), 3);
    EXPECT_TRUE(NativeBridge::Call<bool>("a.B", "Flag"));
    NativeBridge::Call<void>("a.B", "Start");

    ASSERT_EQ(NativeBridge::Calls().size(), 4u);
    EXPECT_EQ(NativeBridge::Calls()[0].method, "Echo");
    EXPECT_EQ(NativeBridge::Calls()[0].args, (NativeArgs{std::string("x"), 7}));
    EXPECT_EQ(NativeBridge::CallCount("a.B", "Start"), 1);
}

TEST_F(NativeBridgeTest, MissingMethodsWrongKindsAndNativeErrorsSurfaceAsBridgeErrors)
{
    EXPECT_THROW(NativeBridge::CallStatic("a.B", "Nothing"), NativeCallError);
    // A failed call is still recorded: it was made.
    EXPECT_EQ(NativeBridge::CallCount("a.B", "Nothing"), 1);

    NativeBridge::SetResponder("a.B", "Text", [](const NativeArgs&) -> NativeValue { return std::string("t"); });
    // The responder runs and answers with a string; the error comes from asking for another type,
    // as no conversion is attempted.
    EXPECT_THROW(NativeBridge::Call<int>("a.B", "Text"), NativeCallError);
    EXPECT_THROW(NativeBridge::Call<bool>("a.B", "Text"), NativeCallError);

    NativeBridge::SetResponder("a.B", "Boom", [](const NativeArgs&) -> NativeValue {
        throw std::runtime_error("native exception");
    });
    try
    {
        NativeBridge::CallStatic("a.B", "Boom");
        FAIL() << "expected a bridge error";
    }
    catch (const NativeCallError& e)
    {
        // The native exception is turned into a bridge error, and its own text must survive inside
        // the new message.
        EXPECT_NE(std::string(e.what()).find("native exception"), std::string::npos);
    }
}

TEST_F(NativeBridgeTest, DefaultRespondersDoNotReplaceAnInstalledOne)
{
    NativeBridge::SetResponder("a.B", "Count", [](const NativeArgs&) -> NativeValue { return 9; });
    NativeBridge::SetDefaultResponder("a.B", "Count", [](const NativeArgs&) -> NativeValue { return 1; });
    EXPECT_EQ(NativeBridge::Call<int>("a.B", "Count"), 9);

    // A default fills just an empty place: with 9 installed it changed nothing, and after the
    // removal the same registration takes effect and answers 1.
    NativeBridge::RemoveResponder("a.B", "Count");
    EXPECT_FALSE(NativeBridge::HasResponder("a.B", "Count"));
    NativeBridge::SetDefaultResponder("a.B", "Count", [](const NativeArgs&) -> NativeValue { return 1; });
    EXPECT_EQ(NativeBridge::Call<int>("a.B", "Count"), 1);
}

TEST_F(NativeBridgeTest, MessagesReachTheFirstLiveReceiverOfTheObjectAndMethod)
{
    std::vector<std::string> got;
    // Two handlers share one object and method. Only the one registered first gets the message, so
    // "2:hello" must not appear.
    NativeBridge::RegisterMessageHandler("Target", "_Ping", [&](const std::string& s) { got.push_back("1:" + s); });
    NativeBridge::RegisterMessageHandler("Target", "_Ping", [&](const std::string& s) { got.push_back("2:" + s); });
    NativeBridge::RegisterMessageHandler("Target", "_Other", [&](const std::string& s) { got.push_back("o:" + s); });

    EXPECT_EQ(NativeBridge::SendMessage("Target", "_Ping", "hello"), NativeMessageResult::Delivered);
    // Without a third argument the handler receives an empty string, which leaves the bare "o:" in
    // the list.
    EXPECT_EQ(NativeBridge::SendMessage("Target", "_Other"), NativeMessageResult::Delivered);
    EXPECT_EQ(got, (std::vector<std::string>{"1:hello", "o:"}));

    EXPECT_EQ(NativeBridge::SendMessage("Target", "_Missing", "x"), NativeMessageResult::NoReceiver);
    EXPECT_EQ(NativeBridge::SendMessage("Elsewhere", "_Ping", "x"), NativeMessageResult::NoReceiver);
    EXPECT_EQ(got.size(), 2u);
    EXPECT_FALSE(m_logged.empty());
}

TEST_F(NativeBridgeTest, ReceiversOfDestroyedOrInactiveOwnersAreSkipped)
{
    int calls = 0;
    Receiver* owner = SceneObject::CreateWith<Receiver>("Owned");
    uint64_t handle =
        NativeBridge::RegisterMessageHandler("Owned", "_Ping", [&](const std::string&) { ++calls; }, owner);

    owner->Object()->SetActive(false);
    // An inactive owner hides its handler without removing it: the same registration delivers
    // again once the object is active.
    EXPECT_FALSE(NativeBridge::HasMessageReceiver("Owned", "_Ping"));
    EXPECT_EQ(NativeBridge::SendMessage("Owned", "_Ping"), NativeMessageResult::NoReceiver);

    owner->Object()->SetActive(true);
    EXPECT_EQ(NativeBridge::SendMessage("Owned", "_Ping"), NativeMessageResult::Delivered);

    SceneObject::Destroy(owner->Object());
    // Checked twice, before and after the frame that frees the object, since the bridge must
    // neither call the handler of a destroyed owner nor touch the owner's memory later.
    EXPECT_EQ(NativeBridge::SendMessage("Owned", "_Ping"), NativeMessageResult::NoReceiver);
    Frames(1); // memory of the destroyed object goes at the end of the frame
    EXPECT_EQ(NativeBridge::SendMessage("Owned", "_Ping"), NativeMessageResult::NoReceiver);
    EXPECT_EQ(calls, 1);

    // The handle outlives its owner, and giving it back after the owner's destruction has to be
    // harmless.
    NativeBridge::UnregisterMessageHandler(handle);
    NativeBridge::RegisterMessageHandler("Plain", "_Ping", [&](const std::string&) { ++calls; });
    Receiver* second = SceneObject::CreateWith<Receiver>("Two");
    NativeBridge::RegisterMessageHandler("Two", "_Ping", [&](const std::string&) { ++calls; }, second);
    // Removes handlers by owner; the one for "Plain" was registered without an owner and must keep
    // working.
    NativeBridge::UnregisterMessageHandlers(second);
    EXPECT_EQ(NativeBridge::SendMessage("Two", "_Ping"), NativeMessageResult::NoReceiver);
    EXPECT_EQ(NativeBridge::SendMessage("Plain", "_Ping"), NativeMessageResult::Delivered);
}

TEST_F(NativeBridgeTest, WhateverAHandlerThrowsIsCaughtAndLoggedAtTheDispatchBoundary)
{
    NativeBridge::RegisterMessageHandler("T", "_Std", [](const std::string&) { throw std::runtime_error("bad"); });
    // An int is not derived from std::exception, so catching that type alone would let this one
    // escape from SendMessage.
    NativeBridge::RegisterMessageHandler("T", "_Int", [](const std::string&) { throw 42; });

    EXPECT_EQ(NativeBridge::SendMessage("T", "_Std", "a"), NativeMessageResult::Failed);
    EXPECT_EQ(NativeBridge::SendMessage("T", "_Int", "a"), NativeMessageResult::Failed);
    // One log entry per failed message; the first must name the method as well as the reason.
    ASSERT_EQ(m_logged.size(), 2u);
    EXPECT_NE(m_logged[0].find("bad"), std::string::npos);
    EXPECT_NE(m_logged[0].find("_Std"), std::string::npos);
}

TEST_F(NativeBridgeTest, AHandlerMayUnregisterItselfOrDestroyItsOwnerWhileItRuns)
{
    Receiver* owner = SceneObject::CreateWith<Receiver>("Once");
    uint64_t handle = 0;
    int calls = 0;
    handle = NativeBridge::RegisterMessageHandler(
        "Once", "_Call",
        [&, owner](const std::string&) {
            ++calls;
            NativeBridge::UnregisterMessageHandler(handle);
            // The captured owner is read after the handler has unregistered itself, so the
            // dispatch must keep the running function and its captures alive until it returns.
            SceneObject::Destroy(owner->Object());
        },
        owner);
    EXPECT_EQ(NativeBridge::SendMessage("Once", "_Call"), NativeMessageResult::Delivered);
    EXPECT_EQ(NativeBridge::SendMessage("Once", "_Call"), NativeMessageResult::NoReceiver);
    EXPECT_EQ(calls, 1);
}

TEST_F(NativeBridgeTest, DeviceIdentifierIsTheOverrideWhenSetAndReadsAreCounted)
{
    std::string host = NativeBridge::DeviceUniqueIdentifier();
    EXPECT_FALSE(host.empty());
    NativeBridge::OverrideDeviceUniqueIdentifier(std::string("n/a"));
    EXPECT_EQ(NativeBridge::DeviceUniqueIdentifier(), "n/a");
    // The host's own identifier and the override were each read once, so reads count whichever
    // value they return.
    EXPECT_EQ(NativeBridge::DeviceUniqueIdentifierReads(), 2);
}

} // namespace
