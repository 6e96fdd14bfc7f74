#include "ads/AnalyticDebugProvider.h"
#include "ads/Analytics.h"
#include "ads/Handler.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/SocialSdk.h"
#include "platform/TextSink.h"
#include "support/KernelFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Analytics::AnalyticDebugProvider;
using Core::Analytics::Handler;

namespace
{

class ShownText : public Platform::Component, public Platform::TextSink
{
public:
    void SetText(const std::string& text) override { m_text = text; }
    const std::string& GetText() const override { return m_text; }

private:
    std::string m_text;
};

class AnalyticDebugProviderTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        Handler::ResetForTesting();
        m_provider = std::make_shared<AnalyticDebugProvider>();
        Handler::RegisterProvider(m_provider);
        AnalyticDebugProvider::SetTextElementMaker([this](Platform::SceneObject& object, Platform::SceneObject& canvas) {
            m_madeUnder = canvas.Name();
            return object.AddComponent<ShownText>();
        });
    }
    void TearDown() override
    {
        AnalyticDebugProvider::EnableOnScreenDebug(false);
        AnalyticDebugProvider::SetTextElementMaker(nullptr);
        Handler::ResetForTesting();
        KernelFixture::TearDown();
    }

    static std::string Shown()
    {
        Platform::SceneObject* object = Platform::Engine::Get().FindObject(AnalyticDebugProvider::OBJECT_NAME);
        ShownText* text = object != nullptr ? object->GetComponent<ShownText>() : nullptr;
        return text != nullptr ? text->GetText() : "<no text element>";
    }

    std::shared_ptr<AnalyticDebugProvider> m_provider;
    std::string m_madeUnder;
};

} // namespace

TEST_F(AnalyticDebugProviderTest, ShowsNothingUntilEnabled)
{
    Platform::SceneObject::Create(AnalyticDebugProvider::CANVAS_NAME);
    JsonTable params{{"mission_id", JsonValue("q1")}};
    Handler::LogEvent("mission_complete", &params);
    EXPECT_TRUE(m_provider->GetFiredEvents().empty());
    EXPECT_EQ(Platform::Engine::Get().FindObject(AnalyticDebugProvider::OBJECT_NAME), nullptr);
}

TEST_F(AnalyticDebugProviderTest, KeepsTheListWithoutACanvasAndShowsItOnceOneExists)
{
    AnalyticDebugProvider::EnableOnScreenDebug(true);
    Handler::StartSession();
    Handler::LogAdEvent("ad_reward_displayed");
    EXPECT_EQ(m_provider->GetFiredEvents().size(), 2u) << "listed though nothing shows them";
    EXPECT_EQ(Platform::Engine::Get().FindObject(AnalyticDebugProvider::OBJECT_NAME), nullptr);

    Platform::SceneObject::Create(AnalyticDebugProvider::CANVAS_NAME);
    JsonTable params{{"mission_id", JsonValue("q1")}, {"amount", JsonValue(5)}};
    Handler::LogEvent("mission_complete", &params);
    Handler::LogErrorEvent("broken", "why");
    Handler::StopTimedEvent("timer", nullptr);
    EXPECT_EQ(m_madeUnder, AnalyticDebugProvider::CANVAS_NAME);
    EXPECT_EQ(Shown(), "STOP TIMED EVENT: timer\n"
                       "ERROR EVENT: broken, why\n"
                       "mission_complete:- mission_id = q1:- amount = 5\n"
                       "ad_reward_displayed\n"
                       "START SESSION\n");
}

TEST_F(AnalyticDebugProviderTest, EntriesLeaveAtTheFirstPrintMoreThanTenSecondsLater)
{
    AnalyticDebugProvider::EnableOnScreenDebug(true);
    Platform::SceneObject* object = Platform::SceneObject::Create(AnalyticDebugProvider::OBJECT_NAME);
    object->AddComponent<ShownText>();
    Handler::LogEvent("first", nullptr);
    Platform::Engine::Get().Advance(6.0);
    Handler::LogEvent("second", nullptr);
    EXPECT_EQ(Shown(), "second\nfirst\n");
    Platform::Engine::Get().Advance(5.0);
    EXPECT_EQ(Shown(), "second\nfirst\n") << "nothing changes between prints";
    Handler::FlushSession();
    EXPECT_EQ(Shown(), "FLUSH SESSION\nsecond\n");
    EXPECT_EQ(m_provider->GetFiredEvents().size(), 2u);
    EXPECT_TRUE(m_madeUnder.empty()) << "the existing object's text is used";
}

TEST(AnalyticsSingletonTest, InitialisesTheSdkAndReportsActivationOnEveryReturn)
{
    Platform::Engine::Get().Reset();
    Platform::SocialSdk::ResetForTesting();
    Core::Analytics::Analytics::Instance()->Touch();
    EXPECT_TRUE(Platform::SocialSdk::IsInitialized());
    EXPECT_EQ(Platform::SocialSdk::ActivationCount(), 1) << "once initialised";
    Platform::Engine::Get().RaisePause(true);
    Platform::Engine::Get().RaisePause(false);
    EXPECT_EQ(Platform::SocialSdk::ActivationCount(), 2);
    Platform::SocialSdk::ResetForTesting();
    Platform::Engine::Get().Reset();
}
