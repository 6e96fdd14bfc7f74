#include "app/SuiteWindow.h"
#include "game/LevelContentFixture.h"

#include "core/PopupBase.h"
#include "game/CameraTracker.h"
#include "game/ComboUI.h"
#include "game/GameEvents.h"
#include "game/GameScene.h"
#include "game/HoopPoint.h"
#include "game/KillMe.h"
#include "game/PlayerBall.h"
#include "game/RingSpawner.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"

#include "platform/Assets.h"
#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/MeshRenderer.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/Window.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/LocalisationManager.h"
#include "services/TextManager.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

class WindowPopup : public PopupBase
{
};

constexpr const char* POPUP = "Prefabs/PopUps/AnimationWindowPopup";

// Where pixels of one look lie in a picture.
struct Extent
{
    int count = 0;
    int minX = 1 << 30;
    int maxX = -1;
    int minY = 1 << 30;
    int maxY = -1;
    int Width() const { return count > 0 ? maxX - minX + 1 : 0; }
    int Height() const { return count > 0 ? maxY - minY + 1 : 0; }
    float CentreY() const { return 0.5f * static_cast<float>(minY + maxY); }
};

// The game's animated pieces in the window, as a player sees them: the ball squashing on its
// bounce and stretching as a game starts, the combo label popping in and fading, a points label
// rising and fading, and a popup scaling and fading in and out. Each moment is kept as PNG
// beside the build ("animation_window_*.png").
class AnimationWindowTest : public LevelContentFixture
{
protected:
    AnimationWindowTest() : LevelContentFixture("zorblit-animation-window") {}

    static constexpr int WIDTH = 360;
    static constexpr int HEIGHT = 640;

    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit animation window test"); }
    static void TearDownTestSuite() { SuiteWindow::Close(); }

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        if (!Window::DisplayAvailable())
        {
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        Assets::SetRoot(ZORBLIT_BINARY_DIR "/assets");
        // The packaged texts, as the game's first start-up step loads them.
        Core::Localisation::LocalisationManager::ResetForTesting();
        Core::Localisation::TextManager::Initialize();
        Font::ResetDefault();
        m_lighting = Renderer::GetLighting();
        Renderer::SetLighting(SuiteWindow::Flat());
    }
    void TearDown() override
    {
        Renderer::SetLighting(m_lighting);
        Platform::Templates::Unregister(POPUP);
        LevelContentFixture::TearDown();
        Font::ResetDefault();
        Core::Localisation::LocalisationManager::ResetForTesting();
        Assets::SetRoot("/nonexistent/zorblit-test-assets");
    }

    static std::unique_ptr<Texture2D> Shot(const std::string& name) { return SuiteWindow::Shot("animation_window_" + name); }

    // Where pixels of one look lie in a box of the picture (the whole picture by default).
    static Extent Find(const Texture2D& image, const std::function<bool(const Color32&)>& matches, glm::ivec2 from = {0, 0},
                       glm::ivec2 to = {1 << 20, 1 << 20})
    {
        Extent extent;
        for (int y = std::max(0, from.y); y < std::min(image.Height(), to.y); ++y)
        {
            for (int x = std::max(0, from.x); x < std::min(image.Width(), to.x); ++x)
            {
                if (matches(image.GetPixel(x, y)))
                {
                    ++extent.count;
                    extent.minX = std::min(extent.minX, x);
                    extent.maxX = std::max(extent.maxX, x);
                    extent.minY = std::min(extent.minY, y);
                    extent.maxY = std::max(extent.maxY, y);
                }
            }
        }
        return extent;
    }

    // Inside an element's rectangle on screen only.
    static Extent FindIn(const Texture2D& image, const RectTransform& rect, const std::function<bool(const Color32&)>& matches)
    {
        const auto corners = rect.WorldCorners();
        return Find(image, matches, glm::ivec2(corners[0]), glm::ivec2(corners[2]) + 1);
    }

    static std::function<bool(const Color32&)> Like(const glm::vec4& colour, int tolerance = 6)
    {
        const Color32 want = Color32::FromColor(glm::vec4(glm::vec3(colour), 1.0f));
        return [want, tolerance](const Color32& p) {
            return std::abs(p.r - want.r) <= tolerance && std::abs(p.g - want.g) <= tolerance && std::abs(p.b - want.b) <= tolerance;
        };
    }

    // The game scene of the first packaged level under a root canvas with the game's scaler.
    void BuildGame()
    {
        CachePackagedContent();
        Canvas* canvas = SceneObject::CreateWith<Canvas>("Canvas");
        canvas->Object()->AddComponent<CanvasScaler>();
        m_canvas = canvas->Object();
        ScreenManager::Instance()->SetRootCanvas(m_canvas);
        m_scene = GameScene::Build(m_canvas);
        ASSERT_NE(m_scene.spawner, nullptr);
    }

    // Paints the ball (and so the splats it leaves) in a colour nothing else in the scene has:
    // the skins' balls may share the rings' or the labels' colours. Answers the ball's model.
    MeshRenderer* MarkBall()
    {
        PlayerBall* ball = m_scene.spawner->GetPlayerBall();
        MeshRenderer* model = ball != nullptr ? ball->GetObjectModel()->GetComponent<MeshRenderer>() : nullptr;
        if (model != nullptr)
        {
            model->GetMaterial().SetColor(BALL_MARK);
        }
        return model;
    }

    static constexpr glm::vec4 BALL_MARK{0.1f, 0.9f, 0.2f, 1.0f};

    Lighting m_lighting;
    SceneObject* m_canvas = nullptr;
    GameScene::Objects m_scene;
};

} // namespace

TEST_F(AnimationWindowTest, TheBallSquashesOnItsBounceAndStretchesWhenTheGameStarts)
{
    BuildGame();
    Frames(2); // the level is built when its manager starts
    PlayerBall* ball = m_scene.spawner->GetPlayerBall();
    ASSERT_NE(ball, nullptr);
    MeshRenderer* model = MarkBall();
    ASSERT_NE(model, nullptr);
    const auto isBall = Like(BALL_MARK, 3);
    const Camera* camera = m_scene.camera->GetComponent<Camera>();
    ASSERT_NE(camera, nullptr);
    // The ball's pixels within a box around where it is. The paint splats it leaves carry its
    // colour too, so they are cleared before each look.
    const auto clearSplats = [] {
        for (KillMe* splat : Platform::Engine::Get().FindComponentsOfType<KillMe>())
        {
            Platform::SceneObject::Destroy(splat->Object());
        }
    };
    const auto ballPixels = [&](const Texture2D& image) {
        const glm::vec4 clip = camera->ProjectionMatrix() * camera->WorldToCameraMatrix() *
                               glm::vec4(model->Object()->GetTransform().Position(), 1.0f);
        const glm::ivec2 at((glm::vec2(clip) / clip.w * 0.5f + 0.5f) * glm::vec2(WIDTH, HEIGHT));
        return Find(image, isBall, at - 40, at + 40);
    };

    // Flat and wide on the ring a few frames after its first bounce, round again once the
    // squash is over.
    const auto aspect = [](const Extent& extent) { return static_cast<float>(extent.Width()) / static_cast<float>(extent.Height()); };
    for (int frame = 0; frame < 240 && ball->GetBounceCount() == 0; ++frame)
    {
        Frames(1);
    }
    ASSERT_GT(ball->GetBounceCount(), 0);
    clearSplats();
    Frames(4);
    const std::unique_ptr<Texture2D> bounced = Shot("ball_squash");
    ASSERT_NE(bounced, nullptr);
    const Extent squashed = ballPixels(*bounced);
    ASSERT_GT(squashed.count, 50) << "the ball is not in view";
    const UIAnimator* squash = ball->GetObjectModel()->GetComponent<UIAnimator>();
    for (int frame = 0; frame < 60 && !squash->ActiveAnimHasFinished(); ++frame)
    {
        Frames(1);
    }
    clearSplats();
    Frames(1);
    const std::unique_ptr<Texture2D> after = Shot("ball_round");
    const Extent round = ballPixels(*after);
    EXPECT_NEAR(aspect(round), 1.0f, 0.15f);
    EXPECT_GT(aspect(squashed), aspect(round) * 1.4f);

    GameEvents::SendGameStartedEvent();
    model->GetMaterial().SetColor(BALL_MARK);
    clearSplats();
    Frames(7);
    const std::unique_ptr<Texture2D> started = Shot("ball_stretch");
    const Extent stretched = ballPixels(*started);
    EXPECT_LT(aspect(stretched), aspect(round) * 0.8f) << "pulled long as it drops";
}

TEST_F(AnimationWindowTest, TheComboAndPointsLabelsPopInRiseAndFade)
{
    BuildGame();
    Frames(2);
    // The ball bounces through the points label's rectangle: only the label may be white there.
    ASSERT_NE(MarkBall(), nullptr);
    // A smash of four rings ends: the combo label pops in.
    GameEvents::SendSmashStartedEvent();
    for (int i = 0; i < 4; ++i)
    {
        GameEvents::SendRingSmashedEvent(nullptr, true);
    }
    GameEvents::SendSmashEndedEvent();
    // A points label where the level HUD puts them.
    SceneObject* hud = m_canvas->FindChild("HUD");
    ASSERT_NE(hud, nullptr);
    SceneObject* points = Templates::Instantiate(HoopPoint::PREFAB_NAME, hud);
    ASSERT_NE(points, nullptr);
    RectTransform::Ensure(*points).SetAnchoredPosition({0.0f, -200.0f});
    points->GetComponent<HoopPoint>()->Config(10);
    std::weak_ptr<SceneObject> pointsAlive = points->weak_from_this();

    auto* combo = Engine::Get().FindComponentOfType<ComboUI>();
    ASSERT_NE(combo, nullptr);
    const RectTransform& comboRect = combo->GetComboText()->GetRectTransform();
    const RectTransform& pointsRect = RectTransform::Ensure(*points);
    const auto isCombo = Like(combo->GetComboText()->Color(), 12);
    const auto isWhite = [](const Color32& p) { return p.r > 235 && p.g > 235 && p.b > 235; };
    struct Moment
    {
        int combo;
        int comboWidth;
        int points;
        float pointsY;
    };
    auto shoot = [&](const std::string& name) {
        const std::unique_ptr<Texture2D> image = Shot(name);
        Moment moment{};
        if (image)
        {
            const Extent comboSeen = FindIn(*image, comboRect, isCombo);
            moment.combo = comboSeen.count;
            moment.comboWidth = comboSeen.Width();
            if (!points->IsDestroyed())
            {
                moment.points = FindIn(*image, pointsRect, isWhite).count;
                moment.pointsY = 0.5f * (pointsRect.WorldCorners()[0].y + pointsRect.WorldCorners()[2].y);
            }
        }
        return moment;
    };
    Frames(2);
    const Moment early = shoot("labels_early");
    Frames(10);
    const Moment shown = shoot("labels_shown");
    Frames(20);
    const Moment later = shoot("labels_later");
    Frames(18);
    const Moment fading = shoot("labels_fading");
    Frames(22);
    const Moment gone = shoot("labels_gone");

    // "x4" pops in small, shows in full, and fades away.
    EXPECT_GT(shown.combo, 150);
    EXPECT_GT(shown.comboWidth, early.comboWidth + 10) << "it grows in";
    EXPECT_LT(fading.combo, shown.combo / 2);
    EXPECT_EQ(gone.combo, 0);
    // "+10" shows where it was put, rises and fades, then removes itself.
    EXPECT_GT(shown.points, 60);
    EXPECT_GT(later.pointsY, shown.pointsY + 15.0f) << "pixel rows count from the bottom";
    EXPECT_LT(fading.points, shown.points / 3);
    EXPECT_TRUE(pointsAlive.expired() || pointsAlive.lock()->IsDestroyed());
}

TEST_F(AnimationWindowTest, APopupGrowsAndFadesInThenShrinksAndFadesOut)
{
    BuildGame();
    const glm::vec4 panelColour{0.2f, 0.6f, 0.95f, 1.0f};
    Templates::Register(POPUP, [panelColour](SceneObject& root) {
        RectTransform::Ensure(root).Stretch();
        root.AddComponent<WindowPopup>();
        PopupBase::AddAnimator(root, "Panel");
        RectTransform* backdrop = RectTransform::Create("Backdrop", &root);
        backdrop->Stretch();
        backdrop->Object()->AddComponent<Image>(glm::vec4(0.0f, 0.0f, 0.0f, 0.55f));
        RectTransform* panel = RectTransform::Create("Panel", &root);
        panel->SetSizeDelta({560.0f, 420.0f});
        panel->Object()->AddComponent<Image>(panelColour)->SetRaycastTarget(false);
        RectTransform* title = RectTransform::Create("Title", panel->Object());
        title->Stretch();
        auto* text = title->Object()->AddComponent<Text>("Paused");
        text->SetFontSize(72);
        text->SetAlignment(TextAnchor::MiddleCenter);
        text->SetRaycastTarget(false);
    });
    Frames(2);
    WindowPopup* popup = PopupBase::ShowPopup<WindowPopup>(POPUP);
    ASSERT_NE(popup, nullptr);
    const auto isPanel = Like(panelColour, 8);

    Frames(2);
    const std::unique_ptr<Texture2D> opening = Shot("popup_opening");
    ASSERT_NE(opening, nullptr);
    Engine::Get().Advance(PopupBase::INTRO_TIME + 0.1, 1.0 / 60.0);
    const std::unique_ptr<Texture2D> open = Shot("popup_open");
    const Extent full = Find(*open, isPanel);
    ASSERT_GT(full.count, 5000) << "the panel shows in its own colour";
    EXPECT_LT(Find(*opening, isPanel).count, full.count / 4) << "it fades in";

    popup->Close();
    Frames(6);
    const std::unique_ptr<Texture2D> closing = Shot("popup_closing");
    EXPECT_LT(Find(*closing, isPanel).count, full.count / 4) << "it fades out";
    Engine::Get().Advance(PopupBase::OUTRO_TIME + 0.1, 1.0 / 60.0);
    const std::unique_ptr<Texture2D> closed = Shot("popup_closed");
    EXPECT_EQ(Find(*closed, isPanel).count, 0);
    EXPECT_EQ(PopupBase::NumPopupsActive(), 0);
}
