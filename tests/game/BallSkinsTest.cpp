#include "game/LevelContentFixture.h"
#include "meta/PackagedCatalogue.h"

#include "core/savedata/SaveDataManager.h"
#include "game/BallSkinTable.h"
#include "game/BallTemplates.h"
#include "game/LevelManager.h"
#include "game/PlayerBall.h"
#include "game/RingSpawner.h"
#include "meta/BallThemeAccessor.h"
#include "meta/InventoryItemThemeManager.h"
#include "meta/ThemeTemplates.h"
#include "meta/ZorblitThemeUtils.h"
#include "ui/Screen.h"
#include "ui/ZorblitScreenManager.h"

#include "platform/Geometry.h"
#include "platform/ImageDecoding.h"
#include "platform/MeshRenderer.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

using Skin = BallSkinTable::Skin;

namespace
{

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file.good()) << "cannot open " << path;
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::string TableText()
{
    return ReadFile(std::filesystem::path(ZORBLIT_SOURCE_DIR) / "content" / "templates" / "ball_skins.json");
}

Platform::Color32 Rounded(const glm::vec4& colour)
{
    return Platform::Color32::FromColor(colour);
}

// The model's own renderer and the renderers of its pattern, as the template builds them.
struct BuiltBall
{
    Platform::SceneObject* root = nullptr;
    Platform::MeshRenderer* model = nullptr;
    std::vector<Platform::MeshRenderer*> pattern;
};

BuiltBall Build(const std::string& path)
{
    BuiltBall built;
    built.root = Platform::Templates::Instantiate(path);
    if (built.root == nullptr)
    {
        return built;
    }
    Platform::SceneObject* model = built.root->FindChild("Model");
    built.model = model != nullptr ? model->GetComponent<Platform::MeshRenderer>() : nullptr;
    for (Platform::SceneObject* child : model != nullptr ? model->Children() : std::vector<Platform::SceneObject*>{})
    {
        if (auto* renderer = child->GetComponent<Platform::MeshRenderer>())
        {
            built.pattern.push_back(renderer);
        }
    }
    return built;
}

class BallSkinsTest : public LevelContentFixture
{
protected:
    BallSkinsTest() : LevelContentFixture("zorblit-ball-skins") {}
};

} // namespace

TEST_F(BallSkinsTest, TheCompiledTableIsTheContentTable)
{
    std::string problem;
    const std::optional<BallSkinTable::Table> table = BallSkinTable::Parse(TableText(), problem);
    ASSERT_TRUE(table) << problem;
    const BallSkinTable::Table& packaged = BallSkinTable::Packaged();
    ASSERT_EQ(packaged.skins.size(), table->skins.size()) << "the build did not pick up content/templates/ball_skins.json";
    EXPECT_GE(packaged.skins.size(), 8u);
    for (size_t i = 0; i < table->skins.size(); ++i)
    {
        const Skin& a = packaged.skins[i];
        const Skin& b = table->skins[i];
        EXPECT_EQ(std::tie(a.clientID, a.ballTemplate, a.displayImage, a.patternCount),
                  std::tie(b.clientID, b.ballTemplate, b.displayImage, b.patternCount));
        EXPECT_EQ(Rounded(a.colour), Rounded(b.colour)) << a.clientID;
    }

    // Every row becomes a ball descriptor of the theme manager's template, in table order.
    const InventoryItemThemeManager::AccessorList descriptors = ThemeTemplates::PackagedDescriptors();
    ASSERT_EQ(descriptors.size(), packaged.skins.size());
    int defaults = 0;
    for (size_t i = 0; i < descriptors.size(); ++i)
    {
        const auto* ball = dynamic_cast<const BallThemeAccessor*>(descriptors[i].get());
        ASSERT_NE(ball, nullptr);
        const Skin& skin = packaged.skins[i];
        EXPECT_EQ(ball->clientID, skin.clientID);
        EXPECT_EQ(ball->category, ZorblitThemeUtils::BALL_CATEGORY_ID);
        EXPECT_EQ(ball->localisationKey, "Skins." + skin.clientID);
        EXPECT_EQ(ball->categoryLocalisationKey, "Customise.Balls");
        EXPECT_EQ(ball->displayImage, skin.displayImage);
        EXPECT_EQ(ball->m_ball, skin.ballTemplate);
        EXPECT_TRUE(Platform::Templates::Exists(ball->m_ball)) << ball->m_ball;
        EXPECT_GT(ball->m_customiseRotationSpeed, 0.0f);
        EXPECT_EQ(static_cast<int>(ball->m_directionOfRotation), skin.previewSpinDirection);
        defaults += ball->isDefault ? 1 : 0;
    }
    EXPECT_EQ(defaults, 1);
    EXPECT_EQ(descriptors.front()->clientID, ZorblitThemeUtils::DEFAULT_BALL_THEME);
    EXPECT_TRUE(descriptors.front()->isDefault);
    EXPECT_EQ(static_cast<const BallThemeAccessor&>(*descriptors.front()).m_ball, BallTemplates::DEFAULT_BALL);
}

TEST_F(BallSkinsTest, AFaultyTableIsRefusedWithTheRowAndTheReason)
{
    const std::string row =
        R"({"clientID": "A", "localisationKey": "Skins.A", "description": "", "isDefault": true, "m_ball": "Prefabs/Balls/A",
            "displayImage": "Sprites/Balls/A", "colour": "FF0000", "pattern": "spots", "patternColour": "FFFFFF",
            "patternCount": 8, "m_customiseScreenScale": [1.0, 1.0, 1.0], "m_customiseRotationSpeed": 45.0,
            "m_rotationVector": [0.0, 1.0, 0.0], "m_directionOfRotation": "CLOCKWISE"})";
    auto table = [](const std::string& rows)
    { return R"({"category": "balls", "categoryLocalisationKey": "Customise.Balls", "skins": [)" + rows + "]}"; };
    auto with = [&row](const std::string& from, const std::string& to)
    {
        std::string changed = row;
        const size_t at = changed.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? changed : changed.replace(at, from.size(), to);
    };
    std::string problem;
    ASSERT_TRUE(BallSkinTable::Parse(table(row), problem)) << problem;

    struct Case
    {
        std::string text;
        const char* problem;
    };
    const std::vector<Case> cases = {
        {"not json", "not a JSON object"},
        {R"({"category": "balls", "skins": []})", "categoryLocalisationKey"},
        {table("7"), "skin 0: it is not an object"},
        {table(row + ", " + row), "skin 1: its client id is already taken"},
        {table(with(R"("colour": "FF0000")", R"("colour": "F00")")), "\"colour\" is not six hexadecimal digits"},
        {table(with(R"("colour": "FF0000")", R"("colour": "GG0000")")), "\"colour\" is not six hexadecimal digits"},
        {table(with(R"("pattern": "spots")", R"("pattern": "zigzag")")), "no pattern \"zigzag\""},
        {table(with(R"("patternCount": 8)", R"("patternCount": 40)")), "out of the pattern's range"},
        {table(with(R"("pattern": "spots")", R"("pattern": "stripes")")), "out of the pattern's range"},
        {table(with(R"("patternCount": 8)", R"("patternCount": 8.5)")), "\"patternCount\" is not a whole number"},
        {table(with(R"("isDefault": true)", R"("isDefault": "yes")")), "\"isDefault\" is not true or false"},
        {table(with(R"([0.0, 1.0, 0.0])", R"([0.0, 1.0])")), "\"m_rotationVector\" is not a list of three numbers"},
        {table(with(R"("CLOCKWISE")", R"("LEFT")")), "m_directionOfRotation"},
        {table(with(R"("m_ball": "Prefabs/Balls/A")", R"("m_ball": "")")), "must not be empty"},
        {table(with(R"("clientID": "A", )", "")), "\"clientID\" is not a text"},
    };
    for (const Case& c : cases)
    {
        problem.clear();
        EXPECT_FALSE(BallSkinTable::Parse(c.text, problem)) << c.text;
        EXPECT_NE(problem.find(c.problem), std::string::npos) << "got: " << problem;
    }
}

TEST_F(BallSkinsTest, EverySkinsBallIsBuiltInItsColoursAndPattern)
{
    std::set<std::tuple<uint32_t, int, uint32_t>> looks;
    auto pack = [](const glm::vec4& colour)
    {
        const Platform::Color32 c = Rounded(colour);
        return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
    };
    for (const Skin& skin : BallSkinTable::Packaged().skins)
    {
        EXPECT_TRUE(looks.emplace(pack(skin.colour), static_cast<int>(skin.pattern), pack(skin.patternColour)).second)
            << skin.clientID << " looks like another skin";
        const BuiltBall ball = Build(skin.ballTemplate);
        ASSERT_NE(ball.root, nullptr) << skin.ballTemplate;
        auto* player = ball.root->GetComponent<PlayerBall>();
        ASSERT_NE(player, nullptr) << skin.clientID;
        ASSERT_NE(ball.model, nullptr) << skin.clientID;
        EXPECT_EQ(player->GetObjectModel(), ball.model->Object()) << skin.clientID;
        EXPECT_EQ(Rounded(ball.model->GetMaterial().Color()), Rounded(skin.colour)) << skin.clientID;
        EXPECT_EQ(Rounded(ball.model->GetMaterial().TopColor()),
                  Rounded(skin.pattern == BallSkinTable::Pattern::CAP ? skin.patternColour : skin.colour))
            << skin.clientID;
        EXPECT_EQ(ball.pattern.size(), BallSkinTable::PatternParts(skin, BallTemplates::BALL_RADIUS).size()) << skin.clientID;
        for (const Platform::MeshRenderer* part : ball.pattern)
        {
            EXPECT_EQ(Rounded(part->GetMaterial().Color()), Rounded(skin.patternColour)) << skin.clientID;
        }
        if (skin.pattern != BallSkinTable::Pattern::PLAIN && skin.pattern != BallSkinTable::Pattern::CAP)
        {
            EXPECT_FALSE(ball.pattern.empty()) << skin.clientID;
        }

        // Its broken pieces and its splat take its colours.
        if (skin.ballTemplate == BallTemplates::DEFAULT_BALL)
        {
            continue;
        }
        Platform::SceneObject* smashed = Platform::Templates::Instantiate(BallTemplates::SmashedStateOf(skin.ballTemplate));
        ASSERT_NE(smashed, nullptr) << skin.clientID;
        std::set<uint32_t> pieceColours;
        for (Platform::SceneObject* piece : smashed->Children())
        {
            if (auto* renderer = piece->GetComponentInChildren<Platform::MeshRenderer>(true))
            {
                pieceColours.insert(pack(renderer->GetMaterial().Color()));
            }
        }
        std::set<uint32_t> expected{pack(skin.colour)};
        if (skin.pattern != BallSkinTable::Pattern::PLAIN)
        {
            expected.insert(pack(skin.patternColour));
        }
        EXPECT_EQ(pieceColours, expected) << skin.clientID;
        Platform::SceneObject* splat = Platform::Templates::Instantiate(BallTemplates::PaintSplatOf(skin.ballTemplate));
        ASSERT_NE(splat, nullptr) << skin.clientID;
        EXPECT_EQ(Rounded(splat->GetComponent<Platform::MeshRenderer>()->GetMaterial().Color()), Rounded(skin.colour));
    }
}

// The pattern's shapes sit on the ball: belts cover its surface within their heights without
// standing off it, dots rise just above it, the ring clears it.
TEST_F(BallSkinsTest, PatternShapesLieOnTheBall)
{
    constexpr float R = BallTemplates::BALL_RADIUS;
    for (const Skin& skin : BallSkinTable::Packaged().skins)
    {
        for (const BallSkinTable::Part& part : BallSkinTable::PatternParts(skin, R))
        {
            if (const auto* slab = std::get_if<Platform::SectorSlabShape>(&part.shape))
            {
                if (skin.pattern == BallSkinTable::Pattern::RING)
                {
                    EXPECT_GT(slab->innerRadius, R * 1.1f) << skin.clientID;
                    EXPECT_LT(slab->outerRadius, R * 1.6f) << skin.clientID << ": the ring would reach the pole";
                    continue;
                }
                ASSERT_LT(slab->bottom, slab->top);
                for (float y = slab->bottom; y <= slab->top; y += (slab->top - slab->bottom) / 8.0f)
                {
                    const float surface = std::sqrt(std::max(0.0f, R * R - y * y));
                    EXPECT_GE(slab->outerRadius, surface) << skin.clientID << " at height " << y;
                    EXPECT_LE(slab->outerRadius, surface + R * 0.05f) << skin.clientID << " at height " << y;
                }
                EXPECT_EQ(slab->innerRadius, 0.0f);
                EXPECT_EQ(part.position, glm::vec3(0.0f));
                continue;
            }
            const auto& dot = std::get<Platform::SphereShape>(part.shape);
            const float distance = glm::length(part.position);
            ASSERT_GT(distance, 0.0f) << skin.clientID;
            const float rise = distance + dot.radius - R;
            EXPECT_GT(rise, 0.0f) << skin.clientID;
            EXPECT_LT(rise, R * 0.06f) << skin.clientID;
            // The circle where the dot meets the ball.
            const float meet = (distance * distance + R * R - dot.radius * dot.radius) / (2.0f * distance);
            const float dotRadius = std::sqrt(R * R - meet * meet);
            EXPECT_NEAR(dotRadius, R * std::sqrt(0.8f / static_cast<float>(skin.patternCount)), R * 0.01f) << skin.clientID;
        }
    }
}

TEST_F(BallSkinsTest, EverySkinHasItsIconDrawn)
{
    const std::filesystem::path assets = std::filesystem::path(ZORBLIT_BINARY_DIR) / "assets";
    std::set<std::string> seen;
    for (const Skin& skin : BallSkinTable::Packaged().skins)
    {
        const std::string bytes = ReadFile(assets / (skin.displayImage + ".png"));
        const Platform::ImageDecoding::Result icon = Platform::ImageDecoding::Decode(bytes);
        ASSERT_TRUE(icon) << skin.displayImage << ": " << icon.error;
        EXPECT_TRUE(seen.insert(bytes).second) << skin.clientID << " has the icon of another skin";
        const Platform::Texture2D& image = *icon.texture;
        ASSERT_EQ(image.Width(), image.Height());
        ASSERT_GE(image.Width(), 128);
        const int size = image.Width();
        for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
        {
            EXPECT_EQ(image.GetPixel(x, y).a, 0) << skin.clientID << " corner " << x << ", " << y;
        }
        // The ball's middle: opaque, in the skin's colour or its pattern's, lit.
        int ball = 0;
        int pattern = 0;
        auto near = [](const Platform::Color32& pixel, const glm::vec4& colour)
        {
            // Lit between half and full strength, with a highlight at most.
            const glm::vec3 p(pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f);
            const glm::vec3 c(colour);
            for (float light = 0.45f; light <= 1.15f; light += 0.05f)
            {
                if (glm::length(glm::clamp(c * light, 0.0f, 1.0f) - p) < 0.12f)
                {
                    return true;
                }
            }
            return false;
        };
        for (int y = size * 3 / 8; y < size * 5 / 8; y += 4)
        {
            for (int x = size * 3 / 8; x < size * 5 / 8; x += 4)
            {
                const Platform::Color32 pixel = image.GetPixel(x, y);
                ASSERT_EQ(pixel.a, 255) << skin.clientID << " at " << x << ", " << y;
                ball += near(pixel, skin.colour) ? 1 : 0;
                pattern += near(pixel, skin.patternColour) ? 1 : 0;
            }
        }
        EXPECT_GT(ball, 0) << skin.clientID << ": the skin's colour does not show in its icon";
        if (skin.pattern == BallSkinTable::Pattern::BAND || skin.pattern == BallSkinTable::Pattern::STRIPES ||
            skin.pattern == BallSkinTable::Pattern::SPOTS)
        {
            EXPECT_GT(pattern, 0) << skin.clientID << ": the pattern does not show in its icon";
        }
    }
}

// The equipped skin is the ball in play, through equips, a free trial, deaths and a completed
// level; the ring spawner takes no other item for a ball.
TEST_F(BallSkinsTest, TheEquippedSkinIsTheBallInPlay)
{
    for (auto screen : {ZorblitScreenManager::START_SCREEN, ZorblitScreenManager::GAME_SCREEN})
    {
        Platform::Templates::Register(ZorblitScreenManager::GetScreenName(screen),
                                      [](Platform::SceneObject& root) { root.AddComponent<Screen>(); });
    }
    CachePackagedContent();
    HandPackagedCatalogue();
    RingSpawner* spawner = RingSpawner::CreateForGameScene();
    LevelManager* levels = LevelManager::Instance();
    ZorblitThemeUtils* themes = ZorblitThemeUtils::Instance();
    auto inPlay = [spawner]
    {
        Platform::SceneObject* ball = spawner->GetPlayerBallObject();
        return ball != nullptr ? ball->Name() : std::string("<none>");
    };
    spawner->CreateLevel(0);
    EXPECT_EQ(inPlay(), "Character") << "the first start equips the default ball";

    struct Step
    {
        const char* name;
        std::function<void()> action;
        const char* ball;
    };
    const std::vector<Step> steps = {
        {"Saturn equipped", [&] { themes->EquipItem("Saturn"); }, "Saturn"},
        {"a trial of Lava", [&] { themes->EquipTryTrialSkin("Lava", true); }, "Lava"},
        {"a death", [&] { levels->PlayAgain(true); }, "Lava"},
        {"a completed level", [&] { levels->PlayAgain(false); }, "Saturn"},
        {"an unknown ball", [&] { themes->EquipItem("NoSuchBall"); }, "Saturn"},
    };
    for (const Step& step : steps)
    {
        step.action();
        EXPECT_EQ(inPlay(), step.ball) << step.name;
    }
    // The ball in play carries its pattern: Saturn's ring.
    ASSERT_NE(spawner->GetPlayerBallObject(), nullptr);
    Platform::SceneObject* model = spawner->GetPlayerBallObject()->FindChild("Model");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->Children().size(), 1u);
    for (auto screen : {ZorblitScreenManager::START_SCREEN, ZorblitScreenManager::GAME_SCREEN})
    {
        Platform::Templates::Unregister(ZorblitScreenManager::GetScreenName(screen));
    }
}
