/*
 * Judges what a player would see by measuring a rendered frame: for an element on screen, it takes
 * the share of its pixels that lie close to an expected colour. A test boots the scene through
 * Start, lets frames pass so the screen can settle, keeps one Shot and looks elements up by name
 * with Find. AreaOf turns an element into the pixel rectangle over which Share counts. The image
 * is frozen while the layout is read live, so areas compared with a shot are taken with no frames
 * run in between.
 */
#include "app/LevelWindowFixture.h"

#include "core/PopupBase.h"
#include "core/savedata/SaveDataManager.h"
#include "game/GameEvents.h"
#include "game/ZorblitBootstrap.h"
#include "meta/MissionWidget.h"
#include "services/RateAppManager.h"
#include "services/RatePopUp.h"
#include "ui/FTUE.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <memory>
#include <string>

using namespace Platform;

namespace
{

// The start screen of the game's first scene in a portrait window: its mission card, the
// first-play hint on a new player's first start, and the rate prompt over the screen.
class PromptsWindowTest : public LevelWindowFixture<540, 960>
{
protected:
    PromptsWindowTest() : LevelWindowFixture("zorblit-prompts-window") {}

    // The pixels' rectangle an element covers now.
    struct Area
    {
        // The min corner is inside the rectangle and max is just outside it, as CountNear walks
        // it: (10, 20) to (110, 70) holds 100 * 50 = 5000 pixels.
        glm::ivec2 min;
        glm::ivec2 max;
        glm::ivec2 Middle() const { return (min + max) / 2; }
        // Zero for an element without size; Share then divides 0.0 by 0 and gets NaN, which fails
        // upper and lower bounds alike.
        int Pixels() const { return (max.x - min.x) * (max.y - min.y); }
        bool Overlaps(const Area& other) const
        {
            // Strict comparisons, since max is exclusive: x ranges 0 to 10 and 10 to 20 touch
            // without overlapping.
            return min.x < other.max.x && other.min.x < max.x && min.y < other.max.y && other.min.y < max.y;
        }
    };
    static Area AreaOf(const SceneObject& object)
    {
        // Updates the canvases before the corners are read, so the rectangle follows the layout as
        // it stands now.
        Canvas::UpdateAll();
        const auto corners = RectTransform::Ensure(const_cast<SceneObject&>(object)).WorldCorners();
        // Corners 0 and 2 are diagonal opposites, used as min and max; the conversion drops
        // fractions, so 12.9 becomes 12.
        return {glm::ivec2(corners[0]), glm::ivec2(corners[2])};
    }
    // A tap in the middle of the element, as a finger gives it.
    void Tap(const SceneObject& object)
    {
        const glm::ivec2 at = AreaOf(object).Middle();
        // Down and Up are both queued before a frame runs, at the same point; the frames below
        // give the game time to handle them.
        Input::QueuePointer({PointerPhase::Down, 0, static_cast<float>(at.x), static_cast<float>(at.y)});
        Input::QueuePointer({PointerPhase::Up, 0, static_cast<float>(at.x), static_cast<float>(at.y)});
        Frames(2);
    }

    // The first start of the game, its consent question refused; a returning player has
    // completed the first level before.
    void Start(bool returningPlayer)
    {
        if (returningPlayer)
        {
            // Saved before the scene is created, so the boot already finds it. A new player needs
            // no write, as each test begins with a fresh store.
            Core::Utils::SaveDataManager::SetBool(FTUE::FTUE_COMPLETE, true);
        }
        CacheAllPackagedContent();
        ZorblitBootstrap::CreateFirstScene();
        RefuseConsentQuestion();
        Frames(60);
    }

    // Depth first, the root included, and the first exact match wins. A null root gives null, so a
    // failed lookup can be passed on as the next root.
    static SceneObject* Find(SceneObject* root, const std::string& name)
    {
        if (root == nullptr || root->Name() == name)
        {
            return root;
        }
        for (SceneObject* child : root->Children())
        {
            if (SceneObject* found = Find(child, name))
            {
                return found;
            }
        }
        return nullptr;
    }

    // The share of the area's pixels near the colour.
    static double Share(const Texture2D& image, const Area& area, const glm::vec4& colour, int tolerance)
    {
        // CountNear clips to the image but the divisor is the whole area, so an element half
        // outside the window scores at most 0.5.
        return static_cast<double>(CountNear(image, area.min, area.max, Opaque(colour), tolerance)) / area.Pixels();
    }
};

// About 95, 40, 234 in 8-bit channels; the tolerance of 40 used with it accepts a red from about
// 55 to 135.
const glm::vec4 MISSION_CARD{0.373f, 0.157f, 0.918f, 1.0f};
const glm::vec4 SWAP_BUTTON{1.0f, 0.357f, 0.0f, 1.0f};
const glm::vec4 STAR_FILLED{1.0f, 0.76f, 0.05f, 1.0f};
// About 209, 209, 219: at the tolerance of 8 used for it, pure white does not count as an empty
// star.
const glm::vec4 STAR_EMPTY{0.82f, 0.82f, 0.86f, 1.0f};
const glm::vec4 RATE_BUTTON{0.18f, 0.76f, 0.37f, 1.0f};
const glm::vec4 WHITE{1.0f, 1.0f, 1.0f, 1.0f};

} // namespace

TEST_F(PromptsWindowTest, AReturningPlayerSeesTheMissionCardWithItsSwapButton)
{
    Start(true);
    const auto widgets = Engine::Get().FindComponentsOfType<Quests::MissionWidget>();
    // Must stop the test here on a wrong count, because front() on an empty vector is undefined.
    ASSERT_EQ(widgets.size(), 1u) << "the packaged quests give the start screen a mission";
    const std::unique_ptr<Texture2D> image = Shot("prompts_window_mission");
    ASSERT_NE(image, nullptr);

    SceneObject* card = Find(widgets.front()->Object(), "Card");
    SceneObject* swap = Find(widgets.front()->Object(), "SwapButton");
    ASSERT_NE(card, nullptr);
    ASSERT_NE(swap, nullptr);
    const Area cardArea = AreaOf(*card);
    EXPECT_GT(cardArea.Pixels(), 200 * 50) << "a card a player can read";
    // The card is nearly opaque: its purple shows through whatever stands behind it.
    EXPECT_GT(Share(*image, cardArea, MISSION_CARD, 40), 0.4) << "no mission card";
    const Area swapArea = AreaOf(*swap);
    EXPECT_GT(Share(*image, swapArea, SWAP_BUTTON, 12), 0.5) << "no swap button";
    SceneObject* name = Find(card, "Name");
    ASSERT_NE(name, nullptr);
    // Letters cover little of their rectangle, so a few percent of white is enough to show the
    // text is drawn.
    EXPECT_GT(Share(*image, AreaOf(*name), WHITE, 40), 0.03) << "the mission's name does not show";
    EXPECT_FALSE(widgets.front()->GetQuest() == nullptr);
}

TEST_F(PromptsWindowTest, AFirstPlayShowsTheHintClearOfTheMissionCardWhichComesOnceTheFirstLevelIsDone)
{
    Start(false);
    FTUE* ftue = Engine::Get().FindComponentOfType<FTUE>();
    ASSERT_NE(ftue, nullptr);
    ASSERT_TRUE(ftue->GetHint()->ActiveInHierarchy()) << "a new player is shown the hint";
    const std::unique_ptr<Texture2D> first = Shot("prompts_window_first_play");
    ASSERT_NE(first, nullptr);
    // The hint's text reads on its dark backing, with no card over it.
    const Area hint = AreaOf(*Find(ftue->GetHint(), "Text"));
    EXPECT_GT(Share(*first, hint, WHITE, 30), 0.015) << "the hint's text does not show";
    EXPECT_LT(Share(*first, hint, MISSION_CARD, 40), 0.01) << "the mission card covers the hint";
    // Having no mission widget passes too; only one that reaches into the hint's rectangle fails.
    for (const Quests::MissionWidget* widget : Engine::Get().FindComponentsOfType<Quests::MissionWidget>())
    {
        EXPECT_FALSE(AreaOf(*widget->Object()).Overlaps(hint)) << "a mission card over the hint";
    }

    // The first level completed: the hint goes for good, and the next start screen shows the
    // mission.
    GameEvents::SendFTUECompleteEvent();
    // Comes after the event, so the new start screen is put up with the first level already done.
    ZorblitScreenManager::ReplaceAllScreens(ZorblitScreenManager::START_SCREEN);
    Frames(60);
    // Uses the pointer found before the screens were replaced, so the FTUE component has to
    // outlive that change.
    EXPECT_FALSE(ftue->GetHint()->ActiveInHierarchy());
    const auto widgets = Engine::Get().FindComponentsOfType<Quests::MissionWidget>();
    ASSERT_EQ(widgets.size(), 1u);
    const std::unique_ptr<Texture2D> next = Shot("prompts_window_after_first_level");
    ASSERT_NE(next, nullptr);
    EXPECT_GT(Share(*next, AreaOf(*Find(widgets.front()->Object(), "Card")), MISSION_CARD, 40), 0.4);
}

// Only the fourth star is tapped; the three before it must fill along with it.
TEST_F(PromptsWindowTest, FourStarsTappedOnTheRatePromptFillFourAndOfferTheStore)
{
    Start(true);
    RateAppManager::Instance()->SendShowRateAppEvent();
    Frames(30);
    RatePopUp* popup = Engine::Get().FindComponentOfType<RatePopUp>();
    ASSERT_NE(popup, nullptr);
    SceneObject* fourth = Find(popup->Object(), "Star4");
    ASSERT_NE(fourth, nullptr);
    Tap(*fourth);
    Frames(60);
    const std::unique_ptr<Texture2D> image = Shot("prompts_window_rate");
    ASSERT_NE(image, nullptr);

    for (int star = 1; star <= RatePopUp::NUM_STARS; ++star)
    {
        const Area area = AreaOf(*Find(popup->Object(), "Star" + std::to_string(star)));
        const double filled = Share(*image, area, STAR_FILLED, 20);
        const double empty = Share(*image, area, STAR_EMPTY, 8);
        // Both shares are checked for each star, so one drawn partly in each colour fails: a
        // filled star needs over 8% of the filled colour and under 1% of the empty one.
        if (star <= 4)
        {
            EXPECT_GT(filled, 0.08) << "star " << star << " is not filled";
            EXPECT_LT(empty, 0.01) << "star " << star;
        }
        else
        {
            EXPECT_GT(empty, 0.08) << "the fifth star is not drawn empty";
            EXPECT_LT(filled, 0.01) << "the fifth star is filled";
        }
    }
    SceneObject* button = Find(popup->Object(), "MainButton");
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->ActiveInHierarchy()) << "a high rating offers the store at once";
    EXPECT_GT(Share(*image, AreaOf(*button), RATE_BUTTON, 12), 0.5) << "no rate button";
    EXPECT_GT(Share(*image, AreaOf(*button), WHITE, 30), 0.03) << "no text on the rate button";
}
