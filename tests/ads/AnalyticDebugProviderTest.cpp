/*
 * Drives the on-screen analytics log through the handler and reads back the text it puts in the
 * scene. An event passes from Handler to the registered provider, which lists it with the newest
 * first, drops entries that are too old and rewrites the text under the canvas. The on-screen
 * switch and the text maker are static and outlive a provider, so the fixture restores them. Time
 * moves only when a test advances the engine. A last test, outside the fixture, covers the social
 * SDK's start and its activation reports.
 */
#include "ads/AnalyticDebugProvider.h"
#include "ads/Analytics.h"
#include "ads/Handler.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/SocialSdk.h"
#include "platform/ui/Font.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/KernelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Analytics::AnalyticDebugProvider;
using Core::Analytics::Handler;

namespace
{

class AnalyticDebugProviderTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        // The handler is emptied before the provider is registered, so the debug provider is the
        // only one that receives the events of these tests.
        KernelFixture::SetUp();
        Handler::ResetForTesting();
        m_provider = std::make_shared<AnalyticDebugProvider>();
        Handler::RegisterProvider(m_provider);
    }
    void TearDown() override
    {
        // Both settings belong to the class and not to m_provider, so dropping the provider would
        // not undo them for the next test.
        AnalyticDebugProvider::EnableOnScreenDebug(false);
        AnalyticDebugProvider::SetTextElementMaker(&AnalyticDebugProvider::MakeToolkitText);
        Handler::ResetForTesting();
        KernelFixture::TearDown();
    }

    // Looks the object up by name on each call, since the provider may create it in the middle of
    // a test. Gives null when the object is absent or has no text.
    static Platform::Text* ShownText()
    {
        Platform::SceneObject* object = Platform::Engine::Get().FindObject(AnalyticDebugProvider::OBJECT_NAME);
        return object != nullptr ? object->GetComponent<Platform::Text>() : nullptr;
    }
    // The placeholder keeps a missing element apart from an element whose text is empty.
    static std::string Shown()
    {
        Platform::Text* text = ShownText();
        return text != nullptr ? text->GetText() : "<no text element>";
    }

    std::shared_ptr<AnalyticDebugProvider> m_provider;
};

} // namespace

// The canvas exists here, so the disabled switch is the only reason that nothing is listed or
// created.
TEST_F(AnalyticDebugProviderTest, ShowsNothingUntilEnabled)
{
    Platform::SceneObject::Create(AnalyticDebugProvider::CANVAS_NAME);
    JsonTable params{{"mission_id", JsonValue("q1")}};
    Handler::LogEvent("mission_complete", &params);
    EXPECT_TRUE(m_provider->GetFiredEvents().empty());
    EXPECT_EQ(Platform::Engine::Get().FindObject(AnalyticDebugProvider::OBJECT_NAME), nullptr);
}

// Events logged before there is a canvas are kept, and the first print that finds one shows them
// too. The expected text therefore ends with the two early entries, oldest last.
TEST_F(AnalyticDebugProviderTest, KeepsTheListWithoutACanvasAndShowsItOnceOneExists)
{
    AnalyticDebugProvider::EnableOnScreenDebug(true);
    Handler::StartSession();
    Handler::LogAdEvent("ad_reward_displayed");
    EXPECT_EQ(m_provider->GetFiredEvents().size(), 2u) << "listed though nothing shows them";
    EXPECT_EQ(Platform::Engine::Get().FindObject(AnalyticDebugProvider::OBJECT_NAME), nullptr);

    Platform::SceneObject* canvas = Platform::SceneObject::Create(AnalyticDebugProvider::CANVAS_NAME);
    // The parameters are printed in the order they were put in the table, each after a ":- "
    // separator.
    JsonTable params{{"mission_id", JsonValue("q1")}, {"amount", JsonValue(5)}};
    Handler::LogEvent("mission_complete", &params);
    Handler::LogErrorEvent("broken", "why");
    Handler::StopTimedEvent("timer", nullptr);
    ASSERT_NE(ShownText(), nullptr);
    EXPECT_EQ(ShownText()->Object()->Parent(), canvas);
    EXPECT_EQ(Shown(), "STOP TIMED EVENT: timer\n"
                       "ERROR EVENT: broken, why\n"
                       "mission_complete:- mission_id = q1:- amount = 5\n"
                       "ad_reward_displayed\n"
                       "START SESSION\n");
}

// The first event is logged at 0 s and the second at 6 s. At 11 s the text still shows both,
// because ageing is only checked when something prints. The flush then drops the first, 11 s old,
// and keeps the second, 5 s old.
TEST_F(AnalyticDebugProviderTest, EntriesLeaveAtTheFirstPrintMoreThanTenSecondsLater)
{
    AnalyticDebugProvider::EnableOnScreenDebug(true);
    Platform::SceneObject::Create(AnalyticDebugProvider::CANVAS_NAME);
    // The object is made before any event, so the provider has to find it by name and write into
    // its text instead of adding another.
    Platform::SceneObject* object = Platform::SceneObject::Create(AnalyticDebugProvider::OBJECT_NAME);
    auto* own = object->AddComponent<Platform::Text>();
    Handler::LogEvent("first", nullptr);
    Platform::Engine::Get().Advance(6.0);
    Handler::LogEvent("second", nullptr);
    EXPECT_EQ(Shown(), "second\nfirst\n");
    Platform::Engine::Get().Advance(5.0);
    EXPECT_EQ(Shown(), "second\nfirst\n") << "nothing changes between prints";
    Handler::FlushSession();
    EXPECT_EQ(Shown(), "FLUSH SESSION\nsecond\n");
    EXPECT_EQ(m_provider->GetFiredEvents().size(), 2u);
    EXPECT_EQ(ShownText(), own) << "the existing object's text is used";
    EXPECT_EQ(object->GetComponents<Platform::Text>().size(), 1u);
}

TEST_F(AnalyticDebugProviderTest, MakesABlackToolkitTextOfTheCanvasRectangleTimesItsScale)
{
    Platform::RectTransform* canvas = Platform::RectTransform::Create(AnalyticDebugProvider::CANVAS_NAME, nullptr);
    // The scale differs per axis so that a swapped or ignored factor shows up: 800 * 0.5 gives a
    // width of 400 and 600 * 2 gives a height of 1200. The pivot is off centre for the same
    // reason.
    canvas->SetSizeDelta({800.0f, 600.0f});
    canvas->SetPivot({0.25f, 0.75f});
    canvas->Object()->GetTransform().SetLocalScale({0.5f, 2.0f, 1.0f});
    AnalyticDebugProvider::EnableOnScreenDebug(true);
    Handler::LogAdEvent("ad_reward_displayed");

    Platform::Text* text = ShownText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetText(), "ad_reward_displayed\n");
    EXPECT_EQ(text->FontSize(), 40);
    EXPECT_EQ(text->Color(), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(text->RaycastTarget()) << "the overlay never takes a touch";
    EXPECT_EQ(text->GetFont(), Platform::Font::Default());
    const Platform::RectTransform& rect = text->GetRectTransform();
    EXPECT_FLOAT_EQ(rect.Width(), 400.0f);
    EXPECT_FLOAT_EQ(rect.Height(), 1200.0f);
    EXPECT_EQ(text->Object()->GetTransform().Position(), canvas->Object()->GetTransform().Position())
        << "its pivot on the canvas's pivot";
}

// This test has no fixture, so it resets the engine and the SDK itself at both ends.
TEST(AnalyticsSingletonTest, InitialisesTheSdkAndReportsActivationOnEveryReturn)
{
    Platform::Engine::Get().Reset();
    Platform::SocialSdk::ResetForTesting();
    Core::Analytics::Analytics::Instance()->Touch();
    EXPECT_TRUE(Platform::SocialSdk::IsInitialized());
    EXPECT_EQ(Platform::SocialSdk::ActivationCount(), 1) << "once initialised";
    // Going into the pause reports nothing. The count rises from 1 to 2 over the pair, for the
    // return alone.
    Platform::Engine::Get().RaisePause(true);
    Platform::Engine::Get().RaisePause(false);
    EXPECT_EQ(Platform::SocialSdk::ActivationCount(), 2);
    Platform::SocialSdk::ResetForTesting();
    Platform::Engine::Get().Reset();
}
