#include "app/LevelWindowFixture.h"

#include "app/ConsentAutoAnswer.h"
#include "core/PopupBase.h"
#include "game/ZorblitBootstrap.h"
#include "services/GDPRData.h"
#include "services/GDPRManager.h"
#include "services/PopUpGDPR.h"
#include "services/PopUpGDPROneTap.h"
#include "services/PopUpGDPRPrivacy.h"
#include "services/StoredConsent.h"
#include "ui/ScreenManager.h"

#include "services/ConsentLook.h"
#include "ui/UIShapes.h"

#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/Texture.h"

#include <memory>
#include <string>

using namespace Platform;
using Core::GDPR::PopUpGDPR;

namespace
{

// The consent popups over the game's first scene in an upright window: a first start asks the
// question with the classic popup over the start screen, and the runner's player answers it by
// tapping through it.
class ConsentWindowTest : public LevelWindowFixture<540, 960>
{
protected:
    ConsentWindowTest() : LevelWindowFixture("zorblit-consent-window") {}
};

} // namespace

TEST_F(ConsentWindowTest, AFirstStartAsksWithTheClassicPopupAndTheRunnerAnswersIt)
{
    CacheAllPackagedContent();
    ZorblitBootstrap::CreateFirstScene();
    Frames(40);
    PopUpGDPR* popup = Engine::Get().FindComponentOfType<PopUpGDPR>();
    ASSERT_NE(popup, nullptr) << "the packaged settings ask the question at a first start";

    const std::unique_ptr<Texture2D> asked = Shot("consent_window_classic");
    ASSERT_NE(asked, nullptr);
    // The card in the middle is white; the dimmed game shows around it.
    const Color32 centre = asked->GetPixel(WIDTH / 2, HEIGHT / 2 - 20);
    EXPECT_GT(Luma(centre), 240.0f);
    EXPECT_LT(Luma(asked->GetPixel(8, HEIGHT / 2)), 120.0f) << "the backdrop dims the start screen";
    // The card has rounded corners: its very corners show the backdrop, a little inside them
    // white, and its straight edges are white up to the corner's curve.
    Canvas::UpdateAll();
    const auto card = popup->Object()->FindChild("Panel")->GetComponent<RectTransform>()->WorldCorners();
    const float cardLeft = WIDTH / 2.0f - 0.5f * Core::GDPR::ConsentLook::CARD_WIDTH * (HEIGHT / 1334.0f);
    EXPECT_NEAR(card[0].x, cardLeft, 1.5f);
    const float radius = UIShapes::CARD_CORNER * (HEIGHT / 1334.0f);
    const glm::vec2 step(radius * 0.5f);
    for (int corner = 0; corner < 4; ++corner)
    {
        // Inwards from each corner of the card.
        const glm::vec2 at(card[corner]);
        const glm::vec2 in(at.x < WIDTH / 2.0f ? 1.0f : -1.0f, at.y < HEIGHT / 2.0f ? 1.0f : -1.0f);
        const glm::ivec2 tip(at + in * 2.0f);
        const glm::ivec2 inside(at + in * (radius + 2.0f));
        const glm::ivec2 edge(at + in * glm::vec2(2.0f, radius + step.y));
        EXPECT_LT(Luma(asked->GetPixel(tip.x, tip.y)), 120.0f) << "corner " << corner << " is square";
        EXPECT_GT(Luma(asked->GetPixel(inside.x, inside.y)), 240.0f) << "corner " << corner;
        EXPECT_GT(Luma(asked->GetPixel(edge.x, edge.y)), 240.0f) << "the edge by corner " << corner;
    }

    // The runner's player taps tick, OK and the close button of the thank-you view.
    Ref<PopUpGDPR> asking(popup);
    ConsentAutoAnswer* answer = ConsentAutoAnswer::Create();
    bool thanksShot = false;
    for (int i = 0; i < 240 && PopupBase::IsTherePopupActive(); ++i)
    {
        Engine::Get().Step(FRAME);
        PopUpGDPR* open = asking.Get();
        if (!thanksShot && open != nullptr && open->IsShowingRevoke())
        {
            thanksShot = true;
            Frames(12);
            Shot("consent_window_thanks");
        }
    }
    EXPECT_TRUE(thanksShot);
    EXPECT_EQ(answer->Taps(), 3);
    EXPECT_FALSE(PopupBase::IsTherePopupActive());
    EXPECT_EQ(Core::GDPR::StoredConsent::Answer(Core::GDPR::GDPRManager::Instance()->GetGDPRData()->version),
              std::optional<bool>(true));
    Frames(30);
    Shot("consent_window_answered");
}

TEST_F(ConsentWindowTest, TheOneTapAndPrivacyPopupsDrawOverTheStartScreen)
{
    CacheAllPackagedContent();
    ZorblitBootstrap::CreateFirstScene();
    Frames(40);
    if (auto* classic = Engine::Get().FindComponentOfType<PopUpGDPR>())
    {
        classic->Close();
    }
    Frames(30);
    auto* oneTap = PopupBase::ShowPopup<Core::GDPR::PopUpGDPROneTap>(Core::GDPR::PopUpGDPROneTap::PREFAB_NAME);
    ASSERT_NE(oneTap, nullptr);
    oneTap->Configure();
    Frames(30);
    const std::unique_ptr<Texture2D> first = Shot("consent_window_one_tap");
    ASSERT_NE(first, nullptr);
    EXPECT_GT(Luma(first->GetPixel(WIDTH / 2, HEIGHT / 2)), 200.0f);
    oneTap->OnPolicyTogglePressed(true);
    oneTap->OnLearnMorePressed();
    Frames(5);
    Shot("consent_window_one_tap_learn_more");
    oneTap->ClosePopup();
    Frames(30);

    auto* privacy = PopupBase::ShowPopup<Core::GDPR::PopUpGDPRPrivacy>(Core::GDPR::PopUpGDPRPrivacy::PREFAB_NAME);
    ASSERT_NE(privacy, nullptr);
    Frames(30);
    const std::unique_ptr<Texture2D> settings = Shot("consent_window_privacy");
    ASSERT_NE(settings, nullptr);
    EXPECT_GT(Luma(settings->GetPixel(WIDTH / 2, HEIGHT / 2)), 200.0f) << "it opens while the game's time stands still";
    privacy->OnConfrimPressed();
    Frames(5);
    Shot("consent_window_privacy_are_you_sure");
    Engine::Get().Destroy(privacy->Object());
    Frames(2);
}
