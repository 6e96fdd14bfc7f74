/*
 * Drives the level HUD by itself and checks its colours, level numbers and score labels. A test
 * first puts palette documents into the server cache and hands them to the palette manager, then
 * creates the HUD, runs frames and sends game events. That order matters, because the palette has
 * to be known before the HUD runs its first frames. The table test rebuilds the whole scene for
 * each palette, so no colour or warning carries over from one case to the next.
 */
#include "ui/GameFlowFixture.h"

#include "backend/ResponseObjectHandler.h"
#include "game/HoopPoint.h"
#include "game/LevelManager.h"
#include "game/ZorblitSaveManager.h"
#include "game/ZorblitServer.h"
#include "game/palette/Palette.h"
#include "game/palette/PaletteOrder.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "ui/LevelUI.h"

#include "platform/ui/Canvas.h"
#include "platform/ui/CanvasScaler.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

namespace
{

// The level HUD alone on a canvas, over palettes of each case.
class LevelUITest : public GameFlowFixture
{
protected:
    LevelUITest() : GameFlowFixture("zorblit-level-hud") {}

    void SetUp() override
    {
        // The base set-up comes first; the save manager and the server client are then created
        // before any HUD that may need them.
        GameFlowFixture::SetUp();
        ZorblitSaveManager::Instance();
        ZorblitServer::Instance();
        m_canvas = Platform::SceneObject::Create("Canvas");
        m_canvas->AddComponent<Platform::Canvas>();
        m_canvas->AddComponent<Platform::CanvasScaler>();
    }

    // One palette for every level with this background (none: no palettes at all).
    static void UseBackground(const std::optional<std::string>& background)
    {
        if (!background)
        {
            return;
        }
        // The background is pasted into the JSON as it stands, so a case may hold text that is no
        // colour but nothing that would break the JSON string. An ASSERT here ends only this
        // helper, not the test that called it.
        bool ok = false;
        JsonValue palette = JSON::JsonDecode(R"({"object_id": "p1", "object_type": "palette", "updated_on": 1,
            "background": ")" + *background + R"(", "pole": "000000", "solid": "000000", "smashable": "000000"})", ok);
        ASSERT_TRUE(ok);
        JsonValue order = JSON::JsonDecode(
            R"({"object_id": "order", "object_type": "palette_order", "updated_on": 1, "ordered_palette_ids": ["p1"]})", ok);
        ASSERT_TRUE(ok);
        auto paletteDocument = Grovik::MakeServerObject<ZorblitServerObject::Palette>();
        paletteDocument->ParseResponse(palette.AsTable(), true);
        auto orderDocument = Grovik::MakeServerObject<GrovikObjects::PaletteOrder>();
        orderDocument->ParseResponse(order.AsTable(), true);
        auto cache = Grovik::Server::Instance()->GetServerCachePointer();
        cache->SetObject("p1", paletteDocument);
        cache->SetObject("order", orderDocument);
        // The view takes the palettes first and the order second. The order lists p1 alone, which
        // is how one palette serves every level.
        auto view = std::make_shared<Grovik::ResponseObjectHandler>(
            std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{paletteDocument},
            std::vector<std::shared_ptr<Grovik::ServerObjectDocument>>{orderDocument}, cache);
        ZorblitPaletteManager::Instance()->GetPaletteSuccess(view);
    }

    static glm::vec4 Rgb(float r, float g, float b) { return {r, g, b, 1.0f}; }

    Platform::SceneObject* m_canvas = nullptr;
};

// The tolerance of 0.01 is about two and a half steps of an 8-bit channel, enough for rounding but
// not for a wrong colour.
void ExpectColour(const glm::vec4& actual, const glm::vec4& expected, const char* what)
{
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(actual[i], expected[i], 0.01f) << what << " channel " << i;
    }
}

TEST_F(LevelUITest, TheNextLevelDiscTakesThePalettesBackgroundAndKeepsItsColoursWithoutOne)
{
    const glm::vec4 white(1.0f);
    struct Case
    {
        const char* what;
        std::optional<std::string> background;
        bool recoloured;
    };
    const Case cases[] = {
        {"a palette", "ff8000", true},
        {"with a leading #", "#ff8000", true},
        {"a background that is no colour", "zz80g0", false},
        {"an empty background", "", false},
        {"no palette at all", std::nullopt, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // SetUp has already built a scene, but each case needs its own, so the managers and the
        // canvas are made again after the reset and m_canvas is pointed at the new one.
        Platform::Engine::Get().Reset();
        m_warnings.clear();
        ZorblitSaveManager::Instance();
        ZorblitServer::Instance();
        m_canvas = Platform::SceneObject::Create("Canvas");
        m_canvas->AddComponent<Platform::Canvas>();
        m_canvas->AddComponent<Platform::CanvasScaler>();
        UseBackground(c.background);
        LevelUI* hud = LevelUI::Create(*m_canvas);
        // Read before any frame runs, so this is the disc's own colour, which the cases without a
        // usable background must keep.
        const glm::vec4 before = hud->GetNextLevelImage()->Color();
        Frames(2);
        EXPECT_EQ(hud->GetLevelText()->GetText(), "1");
        EXPECT_EQ(hud->GetNextLevelText()->GetText(), "2");
        // ff8000 gives 255, 128 and 0, so the channels are 1.0, 128/255 (about 0.502) and 0.0.
        const glm::vec4 expected = c.recoloured ? Rgb(1.0f, 128.0f / 255.0f, 0.0f) : before;
        ExpectColour(hud->GetNextLevelImage()->Color(), expected, "disc");
        // The HUD logs exactly when it could not take a colour, and a missing palette counts as
        // well as an unreadable one.
        EXPECT_EQ(Logged("Level HUD"), !c.recoloured);

        // A completed level swaps the disc's colours over half a second.
        GameEvents::SendLevelCompleteEvent();
        // At 60 frames a second, 40 frames are about 0.67 s, so the swap has ended before the
        // colours are read.
        Frames(40);
        if (c.recoloured)
        {
            ExpectColour(hud->GetNextLevelImage()->Color(), white, "disc after");
            ExpectColour(hud->GetNextLevelText()->Color(), expected, "number after");
            ExpectColour(hud->GetNextLevelBackingImage()->Color(), expected, "ring after");
        }
        else
        {
            ExpectColour(hud->GetNextLevelImage()->Color(), before, "disc kept");
            ExpectColour(hud->GetNextLevelText()->Color(), white, "number kept");
        }
        // A new attempt puts them back.
        GameEvents::SendRestartEvent(true);
        Frames(1);
        ExpectColour(hud->GetNextLevelImage()->Color(), expected, "disc at restart");
        ExpectColour(hud->GetNextLevelText()->Color(), white, "number at restart");
    }
}

TEST_F(LevelUITest, NumbersFollowTheLevelAndEachCreditFloatsALabel)
{
    LevelUI* hud = LevelUI::Create(*m_canvas);
    HoopPoint::RegisterTemplate();
    Frames(1);
    // With level 41 complete the player is on 42 and the next is 43. The numbers are read straight
    // after the start event, with no frame between.
    LevelManager::Instance()->SetLevelComplete(41);
    GameEvents::SendGameStartedEvent();
    EXPECT_EQ(hud->GetLevelText()->GetText(), "42");
    EXPECT_EQ(hud->GetNextLevelText()->GetText(), "43");

    GameEvents::SendAddToScoreEvent(25);
    GameEvents::SendAddToScoreEvent(5);
    // An ASSERT, because the next line indexes the first child. Children stand in the order of the
    // credits, so the first one belongs to the 25.
    ASSERT_EQ(hud->GetHoopPointSpawn()->Children().size(), 2u);
    EXPECT_EQ(hud->GetHoopPointSpawn()->Children()[0]->GetComponent<Platform::Text>()->GetText(), "+25");
    Frames(70);
    EXPECT_TRUE(hud->GetHoopPointSpawn()->Children().empty()) << "the labels remove themselves";
}

} // namespace
