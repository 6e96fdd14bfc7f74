/*
 * Plays the start menu through real taps and checks what the player would see, what is stored and
 * which URL is opened. The first tests boot the whole game, press elements found through the
 * widget's parts, and follow the settings switches and the missions badge into saved data and
 * back. The mail test builds only the widget, over a language file it writes itself, so that the
 * exact texts of the mail are known. URLs go to a recorder instead of the platform, which lets a
 * test compare them as text.
 */
#include "ui/GameFlowFixture.h"

#include "ads/Dispatcher.h"
#include "core/savedata/SaveDataManager.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"
#include "services/AudioManager.h"
#include "services/LocalisationManager.h"
#include "services/TextManager.h"
#include "ui/LevelUI.h"
#include "ui/MicroMenuWidget.h"
#include "ui/PopupNoConnection.h"
#include "ui/UIAnimator.h"

#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Text.h"
#include "support/TempDir.h"

#include <filesystem>
#include <fstream>

namespace
{

using Core::Utils::SaveDataManager;

// Adds to the game flow fixture a list of opened URLs, an empty list of sent analytics events, and
// helpers to find, tap and look at the menu's elements.
class MicroMenuWidgetTest : public GameFlowFixture
{
protected:
    MicroMenuWidgetTest() : GameFlowFixture("zorblit-micro-menu") {}

    void SetUp() override
    {
        GameFlowFixture::SetUp();
        Core::Analytics::Dispatcher::ClearSentEvents();
        // Returning true reports each URL as opened, while it only lands in m_opened.
        Platform::App::SetUrlOpener([this](const std::string& url) {
            m_opened.push_back(url);
            return true;
        });
    }
    void TearDown() override
    {
        GameFlowFixture::TearDown();
        // The localisation manager is reset after every test, so a language file loaded by one
        // does not reach the next.
        Core::Localisation::LocalisationManager::ResetForTesting();
    }

    // The search can still return a widget that is already destroyed, so those are skipped; null
    // means that no live menu exists.
    static MicroMenuWidget* Menu()
    {
        for (MicroMenuWidget* menu : Platform::Engine::Get().FindComponentsOfType<MicroMenuWidget>())
        {
            if (!menu->IsDestroyed())
            {
                return menu;
            }
        }
        return nullptr;
    }
    // Taps the centre of an element and lets its animations run.
    void Press(Platform::SceneObject* object, int frames = 30)
    {
        // A hidden element cannot be tapped in a meaningful way, so the press stops here with its
        // name. The ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->ActiveInHierarchy()) << object->Name();
        Tap(CentreOf(*object));
        Frames(frames);
    }
    // Passes null through, so nested lookups need no checks between them and a missing element is
    // reported by Press.
    static Platform::SceneObject* Child(Platform::SceneObject* root, const std::string& path)
    {
        return root != nullptr ? root->FindChild(path) : nullptr;
    }
    // Asks for the whole chain of parents, so an element inside a closed panel is not shown even
    // if it is active itself. A null object counts as not shown.
    static bool Shows(Platform::SceneObject* object) { return object != nullptr && object->ActiveInHierarchy(); }

    std::vector<std::string> m_opened;
};

TEST_F(MicroMenuWidgetTest, TheSwitchesFollowTheirPressesAndTheStoredSettingsAcrossARestart)
{
    Boot();
    MicroMenuWidget* menu = Menu();
    ASSERT_NE(menu, nullptr);
    const MicroMenuWidget::Parts parts = menu->GetParts();
    EXPECT_TRUE(Shows(parts.menuAnimator->Object()));
    EXPECT_FALSE(Shows(parts.optionsAnimator->Object()));
    EXPECT_FALSE(parts.hapticToggle->ActiveSelf()) << "this device has no haptics";

    // The settings button opens the panel after the menu's outro, and starts no game.
    Press(Child(parts.menuAnimator->Object(), "SettingsButton"));
    EXPECT_EQ(m_gameStarted, 0);
    EXPECT_FALSE(Shows(parts.menuAnimator->Object()));
    ASSERT_TRUE(Shows(parts.optionsAnimator->Object()));
    EXPECT_TRUE(Shows(parts.audioToggleOn));
    EXPECT_FALSE(Shows(parts.audioToggleOff));

    Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance();
    // The tap goes to the parent, which holds both the on and the off picture; the on picture
    // itself disappears with the press.
    Press(parts.audioToggleOn->Parent(), 2);
    EXPECT_FALSE(audio->SFXEnabled());
    EXPECT_TRUE(Shows(parts.audioToggleOff));
    EXPECT_FALSE(Shows(parts.audioToggleOn));
    Press(parts.musicToggleOn->Parent(), 2);
    EXPECT_FALSE(audio->MusicEnabled());
    EXPECT_TRUE(Shows(parts.musicToggleOff));
    EXPECT_EQ(m_gameStarted, 0) << "touches on the panel stay on it";

    // Closing brings the menu back.
    Press(Child(Child(parts.optionsAnimator->Object(), "Panel"), "CloseButton"));
    EXPECT_TRUE(Shows(parts.menuAnimator->Object()));
    EXPECT_FALSE(Shows(parts.optionsAnimator->Object()));

    // A new run on the same data: both switches show off.
    SaveDataManager::Instance()->Save(false);
    // Saved first, because the new run reads its settings from the store. After the reset the old
    // menu, its parts and the audio pointer are stale, so all are fetched again.
    Platform::Engine::Get().Reset();
    CreateThemeManager();
    Boot();
    MicroMenuWidget* again = Menu();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(Core::Audio::AudioManager::Instance()->SFXEnabled());
    EXPECT_FALSE(Core::Audio::AudioManager::Instance()->MusicEnabled());
    // ActiveSelf here, not Shows: the options panel is closed after booting, so nothing inside it
    // is active in the hierarchy.
    EXPECT_TRUE(again->GetParts().audioToggleOff->ActiveSelf());
    EXPECT_FALSE(again->GetParts().audioToggleOn->ActiveSelf());
    EXPECT_TRUE(again->GetParts().musicToggleOff->ActiveSelf());
    EXPECT_FALSE(again->GetParts().musicToggleOn->ActiveSelf());
}

TEST_F(MicroMenuWidgetTest, TheBadgeShowsTheCompletedMissionsItsBubbleOnceAndClearsAtTheSkinsButton)
{
    // Stored before booting, as the widget reads both when it starts: the count gives the badge
    // its number, the flag decides whether the bubble comes.
    SaveDataManager::SetInt(ZorblitBootstrap::NEW_COMPLETED_MISSIONS_COUNT, 3);
    SaveDataManager::SetBool(ZorblitBootstrap::NEW_COMPLETED_MISSIONS, true);
    Boot(2);
    MicroMenuWidget* menu = Menu();
    ASSERT_NE(menu, nullptr);
    MicroMenuWidget::Parts parts = menu->GetParts();
    EXPECT_TRUE(Shows(parts.notificationBadge));
    EXPECT_EQ(parts.notificationNumber->GetText(), "3");
    EXPECT_TRUE(Shows(parts.notificationBubble));
    EXPECT_EQ(parts.skinButtonAnimator->GetCurrentAnim(), MicroMenuWidget::ANIM_SKINBUTTONBUBBLE);
    // The default is true, so a false can only come from the store: the flag was written back, not
    // just missing.
    EXPECT_FALSE(SaveDataManager::GetBool(ZorblitBootstrap::NEW_COMPLETED_MISSIONS, true)) << "the bubble shows once";
    // Long enough for the bubble to end by itself, after which the button goes from the bubble
    // animation to the jiggle.
    Frames(200);
    EXPECT_FALSE(Shows(parts.notificationBubble));
    EXPECT_EQ(parts.skinButtonAnimator->GetCurrentAnim(), MicroMenuWidget::ANIM_SKINBUTTONJIGGLE);

    // The next start of the widget: the badge and the jiggle, no bubble.
    menu->Configure();
    // The count is still 3 but the flag is now false, which gives the badge without the bubble.
    Frames(2);
    EXPECT_TRUE(Shows(parts.notificationBadge));
    EXPECT_FALSE(Shows(parts.notificationBubble));
    EXPECT_EQ(parts.skinButtonAnimator->GetCurrentAnim(), MicroMenuWidget::ANIM_SKINBUTTONJIGGLE);

    // The skins button clears the count before the customise screen comes, and hides the HUD.
    LevelUI* hud = Platform::Engine::Get().FindComponentsOfType<LevelUI>().front();
    std::vector<int> countAtOpen;
    // Reads the count at the moment of the event, since a look after the press could not tell
    // which came first. The default of -1 keeps a missing entry apart from a stored 0.
    const auto opened = GameEvents::CustomiseScreenOpened.Subscribe(
        [&] { countAtOpen.push_back(SaveDataManager::GetInt(ZorblitBootstrap::NEW_COMPLETED_MISSIONS_COUNT, -1)); });
    Press(parts.skinButtonAnimator->Object());
    // The handler writes to a local vector, so it is removed before that goes out of scope.
    GameEvents::CustomiseScreenOpened.Unsubscribe(opened);
    // One element of 0 checks two things: the screen opened once, and the count was already
    // cleared by then.
    EXPECT_EQ(countAtOpen, std::vector<int>{0});
    EXPECT_EQ(CurrentID(), ScreenID::SHOP_SCREEN);
    EXPECT_EQ(m_gameStarted, 0);
    EXPECT_FALSE(Shows(parts.notificationBadge));
    EXPECT_FALSE(hud->Object()->ActiveSelf());
    GameEvents::SendCustomiseScreenClosed();
    EXPECT_TRUE(hud->Object()->ActiveSelf());
}

// The feedback mail from a fixture language file, whose texts and player id carry characters a
// format string or a URL would take for their own.
class FeedbackMailTest : public MicroMenuWidgetTest
{
protected:
    void SetUp() override
    {
        MicroMenuWidgetTest::SetUp();
        const std::filesystem::path folder = m_assets.Path() / "Configs" / "Localisation";
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is closed and complete at the end of this
        // statement, before the text manager reads it. In the raw string \n stays two characters,
        // which the JSON parser turns into a line break.
        std::ofstream(folder / "Localisation_en.json", std::ios::binary) << R"({"version": 1, "locale": "en", "text": {
            "Generic": {"GameName": "Ring&Ball"},
            "Feedback": {"EmailRecipient": "help+{0}@example.com", "EmailSubject": "{0}: 100% fun?",
                         "EmailBody": "Id {0}\nÜber {1} %s"}}})";
        // The order counts: the asset root must point to the new folder and the old texts must be
        // dropped before Initialize loads the language again.
        Platform::Assets::SetRoot(m_assets.Path());
        Core::Localisation::LocalisationManager::ResetForTesting();
        Core::Localisation::TextManager::Initialize();
        ZorblitSaveManager::Instance();
        // The id contains a placeholder, a printf-style mark and URL separators, so the test would
        // notice if it were formatted a second time or left unescaped.
        ZorblitServer::Instance()->GetAuthDetails().authPlayerId = "p{0}%d&x=1";
        Platform::SceneObject* canvas = Platform::SceneObject::Create("Canvas");
        canvas->AddComponent<Platform::Canvas>();
        canvas->AddComponent<Platform::CanvasScaler>();
        ScreenManager::Instance()->SetRootCanvas(canvas);
        m_menu = MicroMenuWidget::Create(*canvas);
        Frames(1);
    }

    TempDir m_assets{"zorblit-feedback-assets"};
    MicroMenuWidget* m_menu = nullptr;
};

TEST_F(FeedbackMailTest, TheMailUrlCarriesTheTextsEscapedAndThePlayerIdAsItStands)
{
    Platform::App::OverrideReachability(Platform::NetworkReachability::ReachableViaLocalAreaNetwork);
    m_menu->OnEmailPressed();
    ASSERT_EQ(m_opened.size(), 1u);
    // The game name replaces {0} in the address unescaped, but in the subject its & becomes %26.
    // In the body {0} becomes the player id, whose own {0} is not replaced again; {1} has no value
    // and stays, as does %s. The line break turns into %0A and the Ü into its two UTF-8 bytes,
    // %C3%9C.
    EXPECT_EQ(m_opened[0], "mailto:help+Ring&Ball@example.com"
                           "?subject=Ring%26Ball%3A%20100%25%20fun%3F"
                           "&body=Id%20p%7B0%7D%25d%26x%3D1%0A%C3%9Cber%20%7B1%7D%20%25s");
    int reported = 0;
    for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
    {
        // Counts by name, so other events sent along the way do not matter.
        reported += event.name == MicroMenuWidget::EMAIL_FEEDBACK_EVENT ? 1 : 0;
    }
    EXPECT_EQ(reported, 1);

    // Offline: the no-connection popup and nothing opened.
    Platform::App::OverrideReachability(Platform::NetworkReachability::NotReachable);
    m_menu->OnEmailPressed();
    Frames(1);
    // Still the one URL from the online press; the offline press added none.
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_EQ(Platform::Engine::Get().FindComponentsOfType<PopupNoConnection>().size(), 1u);
}

} // namespace
