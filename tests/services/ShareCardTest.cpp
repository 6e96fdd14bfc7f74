#include "services/EveryplayManager.h"
#include "services/PopupShareMoment.h"
#include "services/RenderTextureRig.h"
#include "services/ShareCell.h"
#include "services/SnapShot.h"

#include "support/KernelFixture.h"
#include "support/SharedPictures.h"
#include "support/TempDir.h"

#include "ads/Dispatcher.h"
#include "core/BuildConfig.h"
#include "core/PopupBase.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"

#include "platform/App.h"
#include "platform/Assets.h"
#include "platform/Input.h"
#include "platform/NativeBridge.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScreenInfo.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

std::shared_ptr<Texture2D> Solid(int width, int height, Color32 colour)
{
    auto texture = std::make_shared<Texture2D>(width, height);
    texture->Fill(colour);
    texture->Apply();
    return texture;
}

// The screen at the game's reference size, the screen manager's root canvas and the share
// card's templates.
class ShareCardTest : public KernelFixture
{
protected:
    static constexpr int WIDTH = 750;
    static constexpr int HEIGHT = 1334;

    void SetUp() override
    {
        KernelFixture::SetUp();
        Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        Font::ResetDefault();
        ScreenInfo::ResetForTesting();
        ScreenInfo::SetPixelSize(WIDTH, HEIGHT);
        EventSystem::ResetForTesting();
        NativeBridge::ResetForTesting();
        App::SetDataPath(m_data.Path());
        Core::Analytics::Dispatcher::ClearSentEvents();
        PopupShareMoment::RegisterTemplates();
        SceneObject* root = SceneObject::Create("RootCanvas");
        root->AddComponent<Canvas>();
        root->AddComponent<CanvasScaler>();
        ScreenManager::Instance()->SetRootCanvas(root);
        PopupShareMoment::SetScreenShot(Solid(8, 8, {200, 0, 200, 255}));
        PopupShareMoment::SetCharacterImageAndName(Solid(4, 4, {0, 200, 0, 255}), "Zorb");
        PopupShareMoment::SetUnlockedCharacterImageAndName(Solid(4, 4, {200, 200, 0, 255}), "Blit");
    }
    void TearDown() override
    {
        PopupShareMoment::SetScreenShot(nullptr);
        PopupShareMoment::SetCharacterImageAndName(nullptr, "");
        PopupShareMoment::SetUnlockedCharacterImageAndName(nullptr, "");
        KernelFixture::TearDown();
        NativeBridge::ResetForTesting();
        EventSystem::ResetForTesting();
        ScreenInfo::ResetForTesting();
        Font::ResetDefault();
        Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    // Runs frames of 1/60 s for that many seconds.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60.0 + 0.5)); }

    static ScrollView* Scroll(PopupShareMoment& popup) { return popup.Object()->FindChild("ScrollView")->GetComponent<ScrollView>(); }

    // The centre of an element on the screen, in pixels, as laid out now.
    static glm::vec2 ScreenCentre(const SceneObject& object)
    {
        Canvas::UpdateAll();
        const auto corners = object.GetComponent<RectTransform>()->WorldCorners();
        return glm::vec2(corners[0] + corners[2]) * 0.5f;
    }

    void Drag(glm::vec2 from, glm::vec2 to)
    {
        Input::QueuePointer({PointerPhase::Down, 0, from.x, from.y});
        Frames(1);
        for (int step = 1; step <= 5; ++step)
        {
            const glm::vec2 at = from + (to - from) * (static_cast<float>(step) / 5.0f);
            Input::QueuePointer({PointerPhase::Move, 0, at.x, at.y});
            Frames(1);
        }
        Input::QueuePointer({PointerPhase::Up, 0, to.x, to.y});
        Frames(1);
    }

    static std::vector<int> SharedScores()
    {
        std::vector<int> scores;
        for (const auto& event : Core::Analytics::Dispatcher::GetSentEvents())
        {
            if (event.name == PopupShareMoment::SHARE_EVENT)
            {
                scores.push_back(event.params->Get("score").AsInt(-1));
            }
        }
        return scores;
    }

    TempDir m_data{"zorblit-sharecard"};
};

} // namespace

// Opening builds one card per template with the pictures, names and score; the margins let the
// first and last cards sit centred; a second popup closes the first.
TEST_F(ShareCardTest, OpeningBuildsTheCarouselAndReplacesAnOpenPopup)
{
    PopupShareMoment* popup = PopupShareMoment::ShowPopup(1234, "https://zorblit.example/s");
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(PopupShareMoment::OpenPopup(), popup);
    EXPECT_EQ(popup->Object()->Parent(), ScreenManager::Instance()->GetCanvas());
    const std::vector<ShareCell*> cells = popup->Cells();
    ASSERT_EQ(cells.size(), 2u);
    SceneObject* area = cells[1]->PartOfCellToBeRendered()->Object();
    EXPECT_EQ(area->FindChild("Score")->GetComponent<Text>()->GetText(), "1234");
    EXPECT_EQ(area->FindChild("Name")->GetComponent<Text>()->GetText(), "Zorb");
    EXPECT_EQ(area->FindChild("UnlockedName")->GetComponent<Text>()->GetText(), "Blit");
    EXPECT_NE(area->FindChild("Screenshot")->GetComponent<Image>()->GetSprite(), nullptr);
    EXPECT_EQ(cells[0]->PartOfCellToBeRendered()->Object()->FindChild("UnlockedName"), nullptr) << "the score card has none";

    EXPECT_FLOAT_EQ(popup->CentreOfShareCell(0), 0.0f);
    EXPECT_FLOAT_EQ(popup->CentreOfShareCell(1), 480.0f + 40.0f);
    EXPECT_FLOAT_EQ(popup->CentreOfShareCell(7), 520.0f) << "clamped to the last card";
    EXPECT_FLOAT_EQ(popup->CentreOfShareCell(-2), 0.0f);
    Frames(1);
    // Card 0 sits centred in the viewport at the start.
    const glm::vec2 viewCentre = ScreenCentre(*popup->Object()->FindChild("ScrollView"));
    EXPECT_NEAR(ScreenCentre(*cells[0]->Object()).x, viewCentre.x, 0.5f);

    std::weak_ptr<SceneObject> first = popup->Object()->weak_from_this();
    PopupShareMoment* second = PopupShareMoment::ShowPopup(5, "");
    Frames(1);
    EXPECT_TRUE(first.expired()) << "the first popup is gone";
    EXPECT_EQ(PopupShareMoment::OpenPopup(), second);
}

// A drag under 80 units returns to the card, a longer one moves to the next or the previous
// card in 0.2 s with an ease-out, and none moves past the ends.
TEST_F(ShareCardTest, DraggingSnapsCardByCard)
{
    PopupShareMoment* popup = PopupShareMoment::ShowPopup(10, "");
    ASSERT_NE(popup, nullptr);
    struct Case
    {
        std::string name;
        int startCell;
        float dragTo; // the content's x when the drag ends
        int endCell;
        float endX;
        bool moves;
    };
    const std::vector<Case> cases = {
        {"short drag left", 0, -79.0f, 0, 0.0f, true},
        {"short drag right", 0, 60.0f, 0, 0.0f, true},
        {"long drag left", 0, -300.0f, 1, -520.0f, true},
        {"long drag right from the second", 1, -300.0f, 0, 0.0f, true},
        {"short drag from the second", 1, -450.0f, 1, -520.0f, true},
        {"past the last", 1, -900.0f, 1, -900.0f, false},
        {"before the first", 0, 200.0f, 0, 200.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Long drags to the card the case starts from.
        while (popup->CurrentCell() != c.startCell)
        {
            popup->PositionScrollX(popup->CurrentCell() < c.startCell ? -1000.0f : 1000.0f);
            popup->EndDrag();
            Seconds(0.3);
        }
        popup->SnapToCell(0);
        popup->PositionScrollX(c.dragTo);
        popup->EndDrag();
        EXPECT_EQ(popup->IsMoving(), c.moves);
        if (c.moves)
        {
            Frames(6); // 0.1 s: u = 0.5, so three quarters of the way
            if (c.dragTo <= 0.0f && c.dragTo >= -520.0f) // outside, the scroll view's spring pulls too
            {
                EXPECT_NEAR(popup->ContentX(), c.dragTo + (c.endX - c.dragTo) * 0.75f, 1.0f);
            }
            Frames(6);
        }
        EXPECT_FALSE(popup->IsMoving());
        EXPECT_EQ(popup->CurrentCell(), c.endCell);
        EXPECT_FLOAT_EQ(popup->ContentX(), c.endX);
    }

    // The same through the pointer: a swipe to the left over the cards lands on the second.
    popup = PopupShareMoment::ShowPopup(10, "");
    Seconds(PopupBase::INTRO_TIME + 0.1);
    const glm::vec2 centre = ScreenCentre(*popup->Object()->FindChild("ScrollView"));
    Drag(centre, centre - glm::vec2(300.0f, 0.0f));
    Seconds(0.5);
    EXPECT_EQ(popup->CurrentCell(), 1);
    EXPECT_NEAR(popup->ContentX(), -520.0f, 0.01f);
}

// Pressing a card centres it; a second later its picture area is rendered off screen and
// shared as a JPEG of the area's size and colours with the link, "moment_shared" carries the
// score, and the popup animates out; the rig and its target go.
TEST_F(ShareCardTest, PressingACardRendersAndSharesItsPicture)
{
    PopupShareMoment* popup = PopupShareMoment::ShowPopup(4321, "https://zorblit.example/link");
    ASSERT_NE(popup, nullptr);
    Seconds(PopupBase::INTRO_TIME + 0.1); // the popup has grown to its size
    // The second card shows only its left edge inside the viewport: press there.
    Canvas::UpdateAll();
    const auto corners = popup->Cells()[1]->Object()->GetComponent<RectTransform>()->WorldCorners();
    const glm::vec2 secondCard(corners[0].x + 10.0f, 0.5f * (corners[0].y + corners[1].y));
    Input::QueuePointer({PointerPhase::Down, 0, secondCard.x, secondCard.y});
    Frames(1);
    Input::QueuePointer({PointerPhase::Up, 0, secondCard.x, secondCard.y});
    Frames(1);
    EXPECT_NEAR(popup->ContentX(), -520.0f, 0.01f) << "the pressed card is centred";
    EXPECT_FALSE(Scroll(*popup)->Enabled()) << "no more dragging";
    std::weak_ptr<SceneObject> alive = popup->Object()->weak_from_this();

    Seconds(0.9);
    EXPECT_TRUE(SharedPictures::Calls().empty()) << "the share waits a second";
    std::weak_ptr<RenderTexture> target;
    for (int i = 0; i < 30 && SharedPictures::Calls().empty(); ++i)
    {
        Frames(1);
        if (RenderTextureRig* rig = Engine::Get().FindComponentOfType<RenderTextureRig>(); rig != nullptr && rig->Target())
        {
            target = rig->Target();
        }
    }
    const std::vector<SharedPictures::Shared> calls = SharedPictures::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].link, "https://zorblit.example/link");
    std::shared_ptr<Texture2D> shared = SharedPictures::Read(calls[0].file);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->Width(), 440);
    EXPECT_EQ(shared->Height(), 740);
    const Color32 corner = shared->GetPixel(5, 5);
    EXPECT_NEAR(corner.r, 237, 8) << "the unlock card's colour";
    EXPECT_NEAR(corner.g, 107, 8);
    EXPECT_NEAR(corner.b, 51, 8);
    const Color32 screenshot = shared->GetPixel(220, 520);
    EXPECT_NEAR(screenshot.r, 200, 8) << "the screenshot in its view";
    EXPECT_NEAR(screenshot.g, 0, 8);
    ASSERT_NE(popup->TextureToPost(), nullptr);
    EXPECT_EQ(popup->TextureToPost()->GetPixel(0, 0).a, 255) << "no alpha";
    EXPECT_EQ(SharedScores(), (std::vector<int>{4321}));

    Seconds(PopupBase::OUTRO_TIME + 0.1);
    EXPECT_TRUE(alive.expired()) << "the outro ended and the popup went";
    EXPECT_EQ(PopupShareMoment::OpenPopup(), nullptr);
    EXPECT_EQ(Engine::Get().FindComponentOfType<RenderTextureRig>(), nullptr);
    EXPECT_TRUE(target.expired()) << "the rig's target went with it";
}

// An empty link shares the build's default; without an animator the popup goes at once after
// sharing; a press outside closes it at any time.
TEST_F(ShareCardTest, DefaultLinkNoAnimatorAndPressOutside)
{
    PopupShareMoment* popup = PopupShareMoment::ShowPopup(7, "");
    ASSERT_NE(popup, nullptr);
    Engine::Get().Destroy(popup->Object()->GetComponent<UIAnimator>());
    Frames(1);
    std::weak_ptr<SceneObject> alive = popup->Object()->weak_from_this();
    popup->OnPressedSendButton();
    Seconds(1.2);
    const std::vector<SharedPictures::Shared> calls = SharedPictures::Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].link, Core::BuildConfig::NATIVE_SHARE_LINK);
    EXPECT_EQ(SharedScores(), (std::vector<int>{7}));
    EXPECT_TRUE(alive.expired()) << "hidden at once without an outro";

    popup = PopupShareMoment::ShowPopup(8, "");
    Frames(1);
    alive = popup->Object()->weak_from_this();
    const glm::vec2 corner(20.0f, 20.0f); // the shade outside the cards
    Input::QueuePointer({PointerPhase::Down, 0, corner.x, corner.y});
    Frames(1);
    Input::QueuePointer({PointerPhase::Up, 0, corner.x, corner.y});
    Frames(1);
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(PopupShareMoment::OpenPopup(), nullptr);
    EXPECT_EQ(SharedScores().size(), 1u) << "nothing more was shared";
}

// Canvas regions to screen pixels, the band around a point, and an element's picture.
TEST_F(ShareCardTest, SnapShotsCopyCanvasRegionsOfTheScreen)
{
    ScreenInfo::SetPixelSize(WIDTH * 2, HEIGHT * 2);
    Canvas::UpdateAll();
    EXPECT_FLOAT_EQ(UI::SnapShot::ScreenScalerX(), 2.0f);
    EXPECT_FLOAT_EQ(UI::SnapShot::ScreenScalerY(), 2.0f);
    EXPECT_EQ(UI::SnapShot::CanvasSizeToScreenSizeX(100.4f), 200);
    EXPECT_EQ(UI::SnapShot::CanvasPositionToScreenPositionX(-375.0f), 0);
    EXPECT_EQ(UI::SnapShot::CanvasPositionToScreenPositionY(10.0f), 1334 + 20);

    SceneObject* canvas = ScreenManager::Instance()->GetCanvas();
    RectTransform* box = RectTransform::Create("Box", canvas);
    box->SetSizeDelta({100.0f, 50.0f});
    box->SetAnchoredPosition({100.0f, 200.0f});
    box->Object()->AddComponent<Image>(glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    std::shared_ptr<Texture2D> shot;
    UI::SnapShot::TakeCanvasSnapshot(*box, [&](std::shared_ptr<Texture2D> picture) { shot = std::move(picture); });
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->Width(), 200);
    EXPECT_EQ(shot->Height(), 100);
    EXPECT_EQ(shot->GetPixel(100, 50), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(shot->GetPixel(0, 0), (Color32{255, 0, 0, 255}));

    // A band of half the canvas width's height centred on the top is kept inside the canvas.
    std::shared_ptr<Texture2D> band;
    UI::SnapShot::TakeCanvasSnapshot(0.3f, 1.0f, [&](std::shared_ptr<Texture2D> picture) { band = std::move(picture); }, 0.5f);
    ASSERT_NE(band, nullptr);
    EXPECT_EQ(band->Width(), WIDTH * 2);
    EXPECT_EQ(band->Height(), 375 * 2);
    box->SetSizeDelta({750.0f, 10.0f});
    box->SetAnchoredPosition({0.0f, 1334.0f / 2.0f - 5.0f});
    UI::SnapShot::TakeCanvasSnapshot(0.3f, 1.0f, [&](std::shared_ptr<Texture2D> picture) { band = std::move(picture); }, 0.5f);
    EXPECT_EQ(band->GetPixel(10, band->Height() - 5), (Color32{255, 0, 0, 255})) << "the band's top is the canvas's";

    EveryplayManager* replay = EveryplayManager::Instance();
    EXPECT_FALSE(replay->StartRecording());
    replay->SendReplayPressedAnalyticEvent("button");
    replay->SendUploadAnalyticEvent("button", 42);
    const auto& events = Core::Analytics::Dispatcher::GetSentEvents();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events[events.size() - 2].name, "replay_moment_clicked");
    EXPECT_EQ(events.back().name, "replay_moment_shared");
    EXPECT_EQ(events.back().params->Get("video_id").AsInt(), 42);
}
