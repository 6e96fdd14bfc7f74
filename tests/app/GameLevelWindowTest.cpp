#include "game/GameScene.h"
#include "game/CameraTracker.h"
#include "game/LevelContentFixture.h"

#include "game/BallTemplates.h"
#include "game/GameEvents.h"
#include "game/KillMe.h"
#include "game/LevelManager.h"
#include "game/PlayerBall.h"
#include "game/PlayerShard.h"
#include "game/BallSkinTable.h"
#include "meta/PackagedCatalogue.h"
#include "meta/ZorblitThemeUtils.h"
#include "game/Ring.h"
#include "game/RingShard.h"
#include "game/RingTimer.h"
#include "game/RingSpawner.h"
#include "game/Tags.h"
#include "game/palette/ZorblitPaletteManager.h"

#include "core/savedata/SaveDataManager.h"

#include "platform/Camera.h"
#include "platform/Colliders.h"
#include "platform/Engine.h"
#include "platform/Geometry.h"
#include "platform/Input.h"
#include "app/SuiteWindow.h"
#include "platform/GlRenderer.h"
#include "platform/ImageEncoding.h"
#include "platform/Mesh.h"
#include "platform/MeshRenderer.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/Window.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

using namespace Platform;

namespace
{

// The colours a level's palette document gives the scene, read from the packaged documents.
struct PaletteColours
{
    std::string id;
    glm::vec4 background{0.0f};
    glm::vec4 smashable{0.0f};
    glm::vec4 solid{0.0f};
};

glm::vec4 FromHexText(const std::string& text)
{
    EXPECT_EQ(text.size(), 6u) << "palette colour \"" << text << "\"";
    const unsigned long rgb = std::stoul(text, nullptr, 16);
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, 1.0f};
}

glm::vec4 Darker(const glm::vec4& colour)
{
    return {glm::vec3(colour) * 0.85f, colour.a};
}

std::string Describe(const glm::vec3& colour)
{
    std::ostringstream text;
    text << std::lround(colour.r * 255) << " " << std::lround(colour.g * 255) << " " << std::lround(colour.b * 255);
    return text.str();
}

std::string Describe(const Color32& pixel)
{
    std::ostringstream text;
    text << int(pixel.r) << " " << int(pixel.g) << " " << int(pixel.b);
    return text.str();
}

// What a ray from the camera meets first.
struct Hit
{
    const MeshRenderer* renderer = nullptr; // null: nothing, the background shows
    bool top = false;                       // one of the renderer's upward faces
    bool seeThrough = false;                // a flat quad (a splat), drawn blended
    double t = 0.0;

    bool SameSurface(const Hit& other) const
    {
        return renderer == other.renderer && top == other.top && seeThrough == other.seeThrough;
    }
};

// The game's own scene for the first packaged level, on a fresh data folder without network,
// drawn in one window for the whole suite.
class GameLevelWindowTest : public LevelContentFixture
{
protected:
    GameLevelWindowTest() : LevelContentFixture("zorblit-level-window") {}

    // A phone held upright.
    static constexpr int WIDTH = 360;
    static constexpr int HEIGHT = 640;
    static constexpr int FRAMES = 90;
    static constexpr float TOLERANCE = 2.5f / 255.0f;

    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit level window test"); }
    static void TearDownTestSuite() { SuiteWindow::Close(); }

    void SetUp() override
    {
        LevelContentFixture::SetUp();
        m_lighting = Renderer::GetLighting();
        if (!Window::DisplayAvailable())
        {
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        ASSERT_EQ(SuiteWindow::Get()->PixelWidth(), WIDTH);
        ASSERT_EQ(SuiteWindow::Get()->PixelHeight(), HEIGHT);
    }

    void TearDown() override
    {
        Renderer::SetLighting(m_lighting);
        LevelContentFixture::TearDown();
    }

    // The palette a level plays in: the palette order's entry at the level's index (the packaged
    // settings change the palette at every level).
    static PaletteColours LevelPalette(int level)
    {
        PaletteColours colours;
        const JsonList orders = ReadContentDocuments("palette_order.json");
        EXPECT_EQ(orders.size(), 1u);
        if (orders.empty() || !orders[0]["ordered_palette_ids"].IsList() || orders[0]["ordered_palette_ids"].AsList().empty())
        {
            ADD_FAILURE() << "the packaged palette order lists no palette";
            return colours;
        }
        const JsonList& ids = orders[0]["ordered_palette_ids"].AsList();
        colours.id = ids[static_cast<size_t>(level) % ids.size()].AsString();
        for (const JsonValue& palette : ReadContentDocuments("palettes.json"))
        {
            if (palette["object_id"].AsString() == colours.id)
            {
                colours.background = FromHexText(palette["background"].AsString());
                colours.smashable = FromHexText(palette["smashable"].AsString());
                colours.solid = FromHexText(palette["solid"].AsString());
                return colours;
            }
        }
        ADD_FAILURE() << "no packaged palette " << colours.id;
        return colours;
    }

    static bool BallTakesTheSmashableColour()
    {
        for (const JsonValue& settings : ReadContentDocuments("settings.json"))
        {
            const JsonValue& gameplay = settings["gameplaySettings"];
            if (gameplay.IsTable() && gameplay["ballSameColorAsSmashable"].IsBool())
            {
                return gameplay["ballSameColorAsSmashable"].AsBool();
            }
        }
        return false;
    }

    glm::dmat4 ViewProjection() const
    {
        return glm::dmat4(m_camera->ProjectionMatrix() * m_camera->WorldToCameraMatrix());
    }

    glm::vec2 ToPixel(const glm::vec3& world) const
    {
        const glm::dvec4 clip = ViewProjection() * glm::dvec4(glm::dvec3(world), 1.0);
        const glm::dvec2 ndc = glm::dvec2(clip) / clip.w;
        return {static_cast<float>((ndc.x * 0.5 + 0.5) * WIDTH), static_cast<float>((ndc.y * 0.5 + 0.5) * HEIGHT)};
    }

    // The ray through the centre of pixel (x, y), from the near to the far plane.
    std::pair<glm::dvec3, glm::dvec3> Ray(double x, double y) const
    {
        const glm::dmat4 inverse = glm::inverse(ViewProjection());
        const glm::dvec2 ndc((x + 0.5) / WIDTH * 2.0 - 1.0, (y + 0.5) / HEIGHT * 2.0 - 1.0);
        const glm::dvec4 nearPoint = inverse * glm::dvec4(ndc, -1.0, 1.0);
        const glm::dvec4 farPoint = inverse * glm::dvec4(ndc, 1.0, 1.0);
        const glm::dvec3 from = glm::dvec3(nearPoint) / nearPoint.w;
        return {from, glm::dvec3(farPoint) / farPoint.w - from};
    }

    // Where the ray meets one drawn shape, with the local normal there (nothing on a miss).
    static std::optional<std::pair<double, glm::dvec3>> Intersect(const MeshRenderer& renderer, const glm::dvec3& from,
                                                                  const glm::dvec3& motion)
    {
        const Transform& transform = renderer.Object()->GetTransform();
        const MeshShape& shape = renderer.Shape();
        std::optional<ColliderShape> solid;
        if (const auto* sphere = std::get_if<SphereShape>(&shape))
        {
            solid = *sphere;
        }
        else if (const auto* box = std::get_if<BoxShape>(&shape))
        {
            solid = *box;
        }
        else if (const auto* slab = std::get_if<SectorSlabShape>(&shape))
        {
            solid = *slab;
        }
        if (solid && renderer.GetScaling() == MeshRenderer::Scaling::PerAxis)
        {
            // Drawn stretched by each part of the scale (a squashing ball): met in the frame of
            // its unscaled shape, where the ray's parameter stays the same.
            const glm::dmat4 toLocal = glm::inverse(glm::translate(glm::dmat4(1.0), glm::dvec3(transform.Position())) *
                                                    glm::dmat4(glm::mat4_cast(glm::dquat(transform.Rotation()))) *
                                                    glm::scale(glm::dmat4(1.0), glm::dvec3(transform.LossyScale())));
            const glm::dvec3 o = glm::dvec3(toLocal * glm::dvec4(from, 1.0));
            const glm::dvec3 d = glm::dvec3(toLocal * glm::dvec4(motion, 0.0));
            const auto posed = Geometry::PosedShape::Make(*solid, Pose{glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(1.0f)});
            const auto hit = posed.Sweep(o, d, 0.0);
            if (!hit)
            {
                return std::nullopt;
            }
            return std::pair{hit->t, glm::dvec3(hit->normal)};
        }
        if (solid)
        {
            const auto posed = Geometry::PosedShape::Make(
                *solid, Pose{transform.Position(), transform.Rotation(), transform.LossyScale()});
            const auto hit = posed.Sweep(from, motion, 0.0);
            if (!hit)
            {
                return std::nullopt;
            }
            return std::pair{hit->t, posed.ToLocalDirection(glm::dvec3(hit->normal))};
        }
        // Pole columns and splat quads: in the mesh's own frame.
        const glm::dmat4 placement(
            Mesh::Placement(shape, transform.Position(), transform.Rotation(), transform.LossyScale()));
        const glm::dmat4 toLocal = glm::inverse(placement);
        const glm::dvec3 o = glm::dvec3(toLocal * glm::dvec4(from, 1.0));
        const glm::dvec3 d = glm::dvec3(toLocal * glm::dvec4(motion, 0.0));
        if (const auto* quad = std::get_if<QuadShape>(&shape))
        {
            if (d.y == 0.0)
            {
                return std::nullopt;
            }
            const double t = -o.y / d.y;
            const glm::dvec3 p = o + d * t;
            if (t < 0.0 || t > 1.0 || std::abs(p.x) > quad->size.x / 2.0 || std::abs(p.z) > quad->size.y / 2.0)
            {
                return std::nullopt;
            }
            return std::pair{t, glm::dvec3(0.0, 1.0, 0.0)};
        }
        const auto& column = std::get<CylinderShape>(shape);
        const double half = column.height / 2.0;
        const double r = column.radius;
        std::optional<std::pair<double, glm::dvec3>> best;
        auto consider = [&](double t, const glm::dvec3& normal)
        {
            if (t >= 0.0 && t <= 1.0 && (!best || t < best->first))
            {
                best = std::pair{t, normal};
            }
        };
        const double a = d.x * d.x + d.z * d.z;
        if (a > 0.0)
        {
            const double b = 2.0 * (o.x * d.x + o.z * d.z);
            const double c = o.x * o.x + o.z * o.z - r * r;
            const double disc = b * b - 4.0 * a * c;
            if (disc >= 0.0)
            {
                for (double t : {(-b - std::sqrt(disc)) / (2.0 * a), (-b + std::sqrt(disc)) / (2.0 * a)})
                {
                    const glm::dvec3 p = o + d * t;
                    if (std::abs(p.y) <= half)
                    {
                        consider(t, glm::normalize(glm::dvec3(p.x, 0.0, p.z)));
                    }
                }
            }
        }
        if (d.y != 0.0)
        {
            for (double cap : {half, -half})
            {
                const double t = (cap - o.y) / d.y;
                const glm::dvec3 p = o + d * t;
                if (p.x * p.x + p.z * p.z <= r * r)
                {
                    consider(t, glm::dvec3(0.0, cap > 0.0 ? 1.0 : -1.0, 0.0));
                }
            }
        }
        return best;
    }

    // The first drawn surface along the ray through pixel (x, y), among every renderer the
    // picture shows.
    Hit Trace(double x, double y) const
    {
        const auto [from, motion] = Ray(x, y);
        Hit nearest;
        nearest.t = 2.0;
        for (MeshRenderer* renderer : m_drawn)
        {
            const auto hit = Intersect(*renderer, from, motion);
            if (!hit || hit->first >= nearest.t)
            {
                continue;
            }
            nearest.renderer = renderer;
            nearest.t = hit->first;
            nearest.seeThrough = std::holds_alternative<QuadShape>(renderer->Shape());
            // Only a renderer with its own top colour shows its upward faces apart.
            const Material& material = renderer->GetMaterial();
            nearest.top = hit->second.y > 0.5 && material.TopColor() != material.Color();
        }
        return nearest;
    }

    // The surface at (x, y), when the pixels two away on every side show the same surface (so
    // an edge of the faceted meshes cannot pass for it).
    std::optional<Hit> ClearSurface(double x, double y) const
    {
        const Hit centre = Trace(x, y);
        for (const auto& [dx, dy] : {std::pair{2.0, 0.0}, {-2.0, 0.0}, {0.0, 2.0}, {0.0, -2.0}})
        {
            if (!Trace(x + dx, y + dy).SameSurface(centre))
            {
                return std::nullopt;
            }
        }
        return centre;
    }

    void CollectDrawn()
    {
        m_drawn.clear();
        for (MeshRenderer* renderer : Engine::Get().FindComponentsOfType<MeshRenderer>())
        {
            if (renderer->Enabled() && renderer->Object()->ActiveInHierarchy())
            {
                m_drawn.push_back(renderer);
            }
        }
    }

    static bool Near(const Color32& pixel, const glm::vec3& expected)
    {
        const glm::vec3 actual(pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f);
        const glm::vec3 error = glm::abs(actual - expected);
        return std::max({error.r, error.g, error.b}) <= TOLERANCE;
    }

    // Points of one ring's segments with that tag, where the picture shows their top or their
    // outer side unhidden; each is compared with the expected colour of its face. Answers how
    // many points of each face were compared.
    std::pair<int, int> CheckSegments(const Texture& image, const Ring& ring, const std::string& tag,
                                      const glm::vec4& side, const std::string& what)
    {
        int tops = 0;
        int sides = 0;
        int mismatchCount = 0;
        std::ostringstream mismatches;
        for (SceneObject* segment : ring.Object()->Children())
        {
            if (segment->Tag() != tag || !segment->ActiveInHierarchy())
            {
                continue;
            }
            const auto* collider = segment->GetComponent<RingSegmentCollider>();
            const auto* renderer = segment->GetComponent<MeshRenderer>();
            if (collider == nullptr || renderer == nullptr)
            {
                continue;
            }
            const SectorSlabShape& slab = collider->Segment();
            const Transform& transform = segment->GetTransform();
            for (int a = 1; a < 4; ++a)
            {
                const float angle = glm::radians(slab.startAngle + (slab.endAngle - slab.startAngle) * a / 4.0f);
                // Angles run from +X towards -Z about the ring's up axis.
                const glm::vec3 direction(std::cos(angle), 0.0f, -std::sin(angle));
                std::vector<glm::vec3> points;
                for (float f : {0.3f, 0.6f, 0.85f})
                {
                    points.push_back(direction * (slab.innerRadius + (slab.outerRadius - slab.innerRadius) * f) +
                                     glm::vec3(0.0f, slab.top, 0.0f));
                }
                points.push_back(direction * slab.outerRadius + glm::vec3(0.0f, (slab.top + slab.bottom) / 2.0f, 0.0f));
                for (const glm::vec3& local : points)
                {
                    const glm::vec3 world = transform.Position() + transform.Rotation() * (local * transform.LossyScale());
                    const glm::vec2 at = ToPixel(world);
                    const int x = static_cast<int>(std::floor(at.x));
                    const int y = static_cast<int>(std::floor(at.y));
                    if (x < 3 || y < 3 || x >= WIDTH - 3 || y >= HEIGHT - 3)
                    {
                        continue;
                    }
                    const std::optional<Hit> hit = ClearSurface(x, y);
                    if (!hit || hit->renderer != renderer)
                    {
                        continue; // hidden by the ball, the pole, a splat or another segment
                    }
                    const glm::vec3 expected(hit->top ? Darker(side) : side);
                    const Color32 pixel = image.GetPixel(x, y);
                    if (!Near(pixel, expected) && ++mismatchCount <= 8)
                    {
                        mismatches << "\n  " << segment->Name() << (hit->top ? " top" : " side") << " at pixel " << x
                                   << ", " << y << ": got " << Describe(pixel) << ", expected " << Describe(expected);
                    }
                    (hit->top ? tops : sides)++;
                }
            }
        }
        EXPECT_EQ(mismatchCount, 0) << mismatchCount << " of " << tops + sides << " points of the " << what << "'s "
                                    << tag << " segments differ, e.g.:" << mismatches.str();
        return {tops, sides};
    }

    // Draws `frames` frames and reads the last one back (also kept as PNG beside the build).
    std::unique_ptr<Texture2D> Screenshot(const std::string& name, int frames = FRAMES)
    {
        Frames(frames);
        return SuiteWindow::Shot(name);
    }

    // The game's scene on a packaged level (0-based), everything packaged in the cache, in the
    // flat light that shows every surface in its own colour.
    GameScene::Objects BuildLevel(int level)
    {
        CacheAllPackagedContent();
        Core::Utils::SaveDataManager::SetInt(LevelManager::CURRENT_LEVEL, level);
        // As the start-up does: the palettes are asked for before the game's objects exist.
        EXPECT_NE(ZorblitPaletteManager::Instance(), nullptr);
        const GameScene::Objects scene = GameScene::Build();
        EXPECT_NE(scene.spawner, nullptr);
        m_camera = scene.camera != nullptr ? scene.camera->GetComponent<Camera>() : nullptr;
        EXPECT_NE(m_camera, nullptr);
        Renderer::SetLighting(SuiteWindow::Flat());
        return scene;
    }

    // Puts a finger on the screen's middle and keeps it there for frames until `done` (at most
    // `limit` frames); answers whether it came.
    bool HoldFingerUntil(const std::function<bool()>& done, int limit)
    {
        Input::QueuePointer({PointerPhase::Down, 0, WIDTH / 2.0f, HEIGHT / 2.0f});
        for (int frame = 0; frame < limit && !done(); ++frame)
        {
            Frames(1);
        }
        return done();
    }

    // The pixel of a world point, when the picture shows that renderer there unhidden.
    std::optional<std::pair<int, int>> ShownAt(const glm::vec3& world, const MeshRenderer& renderer) const
    {
        const glm::vec2 at = ToPixel(world);
        const int x = static_cast<int>(std::floor(at.x));
        const int y = static_cast<int>(std::floor(at.y));
        if (x < 3 || y < 3 || x >= WIDTH - 3 || y >= HEIGHT - 3)
        {
            return std::nullopt;
        }
        const std::optional<Hit> hit = ClearSurface(x, y);
        if (!hit || hit->renderer != &renderer)
        {
            return std::nullopt;
        }
        return std::pair{x, y};
    }

    // The colour a renderer's face shows in the flat light.
    static glm::vec3 FaceColour(const Hit& hit)
    {
        const Material& material = hit.renderer->GetMaterial();
        return glm::vec3(hit.top ? material.TopColor() : material.Color());
    }

    Lighting m_lighting;
    Camera* m_camera = nullptr;
    std::vector<MeshRenderer*> m_drawn;
};

} // namespace

TEST_F(GameLevelWindowTest, FirstLevelShowsItsPaletteAndTheBallOnTheTopRing)
{
    const PaletteColours palette = LevelPalette(0);
    ASSERT_FALSE(palette.id.empty());
    const GameScene::Objects scene = BuildLevel(0);
    ASSERT_NE(scene.spawner, nullptr);
    ASSERT_NE(m_camera, nullptr);
    ASSERT_EQ(Camera::Main(), m_camera);

    const std::unique_ptr<Texture2D> image = Screenshot("game_level_window");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Width(), WIDTH);
    ASSERT_EQ(image->Height(), HEIGHT);

    ASSERT_EQ(LevelManager::Instance()->GetLevel(), 0);
    ASSERT_GT(LevelManager::Instance()->GetNumberOfLevels(), 0) << "the packaged levels did not load";
    const std::vector<Ring*> rings = scene.spawner->GetRingsInPlay();
    ASSERT_GT(rings.size(), 2u);
    CollectDrawn();

    // The ball, at its centre: its own colour (the smashable one, when the settings say so).
    SceneObject* ballObject = scene.spawner->GetPlayerBallObject();
    ASSERT_NE(ballObject, nullptr);
    const MeshRenderer* ball = ballObject->GetComponentInChildren<MeshRenderer>();
    ASSERT_NE(ball, nullptr);
    const Ring* top = rings.front();
    EXPECT_GT(ball->Object()->GetTransform().Position().y, top->Object()->GetTransform().Position().y)
        << "the ball should still be above the top ring";
    const glm::vec2 ballAt = ToPixel(ball->Object()->GetTransform().Position());
    const int ballX = static_cast<int>(std::floor(ballAt.x));
    const int ballY = static_cast<int>(std::floor(ballAt.y));
    ASSERT_TRUE(ballX >= 0 && ballX < WIDTH && ballY >= 0 && ballY < HEIGHT) << "the ball is out of view";
    const std::optional<Hit> ballHit = ClearSurface(ballX, ballY);
    ASSERT_TRUE(ballHit && ballHit->renderer == ball)
        << "something hides the ball's centre";
    const glm::vec4 ballColour = ball->GetMaterial().Color();
    if (BallTakesTheSmashableColour())
    {
        EXPECT_EQ(Color32::FromColor(ballColour), Color32::FromColor(palette.smashable))
            << "the ball should take the smashable colour of the palette";
    }
    EXPECT_TRUE(Near(image->GetPixel(ballX, ballY), glm::vec3(ballColour)))
        << "ball centre at pixel " << ballX << ", " << ballY << ": got " << Describe(image->GetPixel(ballX, ballY))
        << ", expected " << Describe(glm::vec3(ballColour));

    // The breakable segments of the top ring, and the solid ones of the first ring having any
    // (a level may open on a ring that is breakable all round).
    const auto [smashTops, smashSides] =
        CheckSegments(*image, *top, Tags::TAG_RING_SMASH, palette.smashable, "top ring");
    EXPECT_GE(smashTops, 3) << "too few unhidden points on the top ring's breakable tops";
    const Ring* solidRing = nullptr;
    for (const Ring* ring : rings)
    {
        for (SceneObject* segment : ring->Object()->Children())
        {
            if (segment->Tag() == Tags::TAG_RING_SOLID && solidRing == nullptr)
            {
                solidRing = ring;
            }
        }
    }
    ASSERT_NE(solidRing, nullptr) << "no ring in play has a solid segment";
    const auto [solidTops, solidSides] =
        CheckSegments(*image, *solidRing, Tags::TAG_RING_SOLID, palette.solid, solidRing == top ? "top ring" : "ring");
    EXPECT_GE(solidTops + solidSides, 3) << "too few unhidden points on the solid segments";
    EXPECT_GE(smashSides, 1) << "no unhidden point on the top ring's breakable sides";

    // The corners: nothing but the palette's background.
    for (const auto& [x, y] : {std::pair{1, 1}, {WIDTH - 2, 1}, {1, HEIGHT - 2}, {WIDTH - 2, HEIGHT - 2}})
    {
        ASSERT_EQ(Trace(x, y).renderer, nullptr) << "an object reaches the corner " << x << ", " << y;
        EXPECT_TRUE(Near(image->GetPixel(x, y), glm::vec3(palette.background)))
            << "corner " << x << ", " << y << ": got " << Describe(image->GetPixel(x, y)) << ", expected "
            << Describe(glm::vec3(palette.background)) << " (background of " << palette.id << ")";
    }
}

// The pieces of a smashed ring, in the frame it shatters (before they fly): the colours of the
// level's palette, on a level whose palette is not the rings' back-up colours.
TEST_F(GameLevelWindowTest, ShardsOfASmashedRingShowItsPaletteColours)
{
    constexpr int LEVEL = 1;
    const PaletteColours palette = LevelPalette(LEVEL);
    ASSERT_NE(Color32::FromColor(palette.smashable), Color32::FromColor(glm::vec4(0x5f / 255.0f, 0x28 / 255.0f, 0xea / 255.0f, 1.0f)))
        << "the level's palette should differ from the back-up colours";
    BuildLevel(LEVEL);
    ASSERT_EQ(LevelManager::Instance()->GetLevel(), LEVEL);
    Frames(30);

    int smashed = 0;
    const auto id = GameEvents::RingSmashed.Subscribe([&](Ring*, bool) { ++smashed; });
    const bool smash = HoldFingerUntil([&] { return smashed > 0; }, 120);
    GameEvents::RingSmashed.Unsubscribe(id);
    ASSERT_TRUE(smash) << "holding the finger smashed nothing";
    // The frame of the smash, as drawn: the pieces stand where the ring stood.
    const std::unique_ptr<Texture2D> image = Screenshot("game_level_window_shards", 0);
    ASSERT_NE(image, nullptr);
    CollectDrawn();

    int compared = 0;
    int mismatchCount = 0;
    std::ostringstream mismatches;
    for (RingShard* shard : Engine::Get().FindComponentsOfType<RingShard>())
    {
        const auto* renderer = shard->GetComponent<MeshRenderer>();
        const auto* box = renderer != nullptr ? std::get_if<BoxShape>(&renderer->Shape()) : nullptr;
        if (box == nullptr || !renderer->IsDrawn())
        {
            continue;
        }
        const Transform& transform = shard->Object()->GetTransform();
        const glm::vec3 h = box->halfExtents;
        // The top face's middle and two of its corners' insides, and the middle of the outer side.
        for (const glm::vec3& local : {glm::vec3(0.0f, h.y, 0.0f), glm::vec3(0.5f * h.x, h.y, 0.5f * h.z),
                                       glm::vec3(-0.5f * h.x, h.y, -0.5f * h.z), glm::vec3(h.x, 0.0f, 0.0f)})
        {
            const auto at = ShownAt(transform.Position() + transform.Rotation() * (local * transform.LossyScale()), *renderer);
            if (!at)
            {
                continue;
            }
            const Hit hit = Trace(at->first, at->second);
            const glm::vec3 expected(hit.top ? Darker(palette.smashable) : palette.smashable);
            const Color32 pixel = image->GetPixel(at->first, at->second);
            if (!Near(pixel, expected) && ++mismatchCount <= 8)
            {
                mismatches << "\n  " << shard->Object()->Name() << (hit.top ? " top" : " side") << " at pixel "
                           << at->first << ", " << at->second << ": got " << Describe(pixel) << ", expected "
                           << Describe(expected);
            }
            ++compared;
        }
    }
    EXPECT_GE(compared, 6) << "too few unhidden points on the shards";
    EXPECT_EQ(mismatchCount, 0) << mismatchCount << " of " << compared << " shard points are not the " << palette.id
                                << " palette's breakable colour, e.g.:" << mismatches.str();
}

// The mark a bounce leaves: round, in the ball's colour, opaque for a second, then fading to
// nothing over the next one.
TEST_F(GameLevelWindowTest, ASplatIsARoundMarkInTheBallsColourThatFades)
{
    const GameScene::Objects scene = BuildLevel(1);
    Frames(1);
    SceneObject* ballObject = scene.spawner->GetPlayerBallObject();
    ASSERT_NE(ballObject, nullptr);
    const glm::vec3 ballColour(ballObject->GetComponentInChildren<MeshRenderer>()->GetMaterial().Color());

    // The first bounce's splat. Then the ball goes and the rings stand still, so that only the
    // fade changes what the picture shows.
    KillMe* splat = nullptr;
    for (int frame = 0; frame < 120 && splat == nullptr; ++frame)
    {
        Frames(1);
        const auto splats = Engine::Get().FindComponentsOfType<KillMe>();
        splat = splats.empty() ? nullptr : splats.front();
    }
    ASSERT_NE(splat, nullptr) << "the ball left no splat";
    const double created = Time::TimeSinceStart();
    ballObject->SetActive(false);
    RingTimer::Instance()->SetSlowMo(0.0f);
    const MeshRenderer* mark = splat->GetSplat();
    ASSERT_NE(mark, nullptr);
    const Transform& transform = mark->Object()->GetTransform();
    const glm::vec3 centre = transform.Position();
    // The disc's radius in the world; the mark lies flat on the ring's top.
    const float radius = BallTemplates::SPLAT_RADIUS * PlayerBall::SPLAT_SCALE;
    ASSERT_NEAR(transform.LossyScale().x, PlayerBall::SPLAT_SCALE, 1e-4);
    std::weak_ptr<SceneObject> weak = mark->Object()->weak_from_this();

    struct Moment
    {
        double age;  // seconds since the splat appeared
        float alpha; // how much of the mark covers what lies under it
    };
    for (const Moment& moment : {Moment{0.5, 1.0f}, Moment{1.5, 0.5f}, Moment{2.2, 0.0f}})
    {
        SCOPED_TRACE("at " + std::to_string(moment.age) + " s");
        const int frames = static_cast<int>(std::lround((created + moment.age - Time::TimeSinceStart()) * 60.0));
        const std::unique_ptr<Texture2D> image =
            Screenshot("game_level_window_splat_" + std::to_string(std::lround(moment.age * 10)), frames);
        ASSERT_NE(image, nullptr);
        // What lies under the mark, seen without it; nothing else may come in between.
        CollectDrawn();
        m_drawn.erase(std::remove(m_drawn.begin(), m_drawn.end(), mark), m_drawn.end());
        EXPECT_EQ(moment.alpha == 0.0f, weak.expired() || weak.lock()->IsDestroyed()) << "the splat lives about 2 s";
        // Every pixel around the mark: where its ray meets the mark's plane within the disc, the
        // mark's colour over what lies under; in the corners of the square around it, only what
        // lies under.
        const glm::vec3 planeNormal(0.0f, 1.0f, 0.0f);
        // The pixels of the square round the mark.
        glm::vec2 low(WIDTH, HEIGHT);
        glm::vec2 high(0.0f);
        for (const glm::vec3& corner : {glm::vec3(-radius, 0.0f, -radius), glm::vec3(radius, 0.0f, -radius),
                                        glm::vec3(radius, 0.0f, radius), glm::vec3(-radius, 0.0f, radius)})
        {
            low = glm::min(low, ToPixel(centre + corner));
            high = glm::max(high, ToPixel(centre + corner));
        }
        int inside = 0;
        int corners = 0;
        int mismatchCount = 0;
        std::ostringstream mismatches;
        for (int y = std::max(3, static_cast<int>(low.y) - 2); y < std::min(HEIGHT - 3, static_cast<int>(high.y) + 2); ++y)
        {
            for (int x = std::max(3, static_cast<int>(low.x) - 2); x < std::min(WIDTH - 3, static_cast<int>(high.x) + 2); ++x)
            {
                const auto [from, motion] = Ray(x, y);
                const double t = glm::dot(glm::dvec3(centre) - from, glm::dvec3(planeNormal)) / glm::dot(motion, glm::dvec3(planeNormal));
                const glm::dvec3 offset = from + motion * t - glm::dvec3(centre);
                const double along = std::max(std::abs(offset.x), std::abs(offset.z));
                const double distance = glm::length(glm::dvec2(offset.x, offset.z));
                const bool inDisc = distance < 0.85 * radius;
                const bool inCorner = distance > 1.1 * radius && along < radius;
                if (!inDisc && !inCorner)
                {
                    continue;
                }
                const std::optional<Hit> under = ClearSurface(x, y);
                if (!under || under->renderer == nullptr || std::abs(under->t - t) > 0.01)
                {
                    continue;
                }
                const glm::vec3 expected = inDisc ? glm::mix(FaceColour(*under), ballColour, moment.alpha) : FaceColour(*under);
                const Color32 pixel = image->GetPixel(x, y);
                const glm::vec3 actual(pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f);
                const glm::vec3 error = glm::abs(actual - expected);
                // The fade moves a frame's worth of alpha between two frames.
                const float tolerance = TOLERANCE + (moment.alpha > 0.0f && moment.alpha < 1.0f ? 0.03f : 0.0f);
                if (std::max({error.r, error.g, error.b}) > tolerance && ++mismatchCount <= 8)
                {
                    mismatches << "\n  " << (inDisc ? "disc" : "corner") << " pixel " << x << ", " << y << ": got "
                               << Describe(pixel) << ", expected " << Describe(expected);
                }
                (inDisc ? inside : corners)++;
            }
        }
        EXPECT_GE(inside, 50) << "too few unhidden pixels inside the mark";
        EXPECT_GE(corners, 10) << "too few unhidden pixels in the corners around the mark";
        EXPECT_EQ(mismatchCount, 0) << mismatchCount << " of " << inside + corners << " pixels differ, e.g.:"
                                    << mismatches.str();
    }
}

// A ball held onto a solid segment breaks: its pieces spread round the spot and are still in
// view when the game over comes, a second later.
TEST_F(GameLevelWindowTest, ABrokenBallStaysInViewUntilTheGameOver)
{
    const GameScene::Objects scene = BuildLevel(0);
    Frames(30);
    bool died = false;
    const auto id = GameEvents::PlayerSmashed.Subscribe([&] { died = true; });
    HoldFingerUntil([&] { return died; }, 60 * 30);
    GameEvents::PlayerSmashed.Unsubscribe(id);
    ASSERT_TRUE(died) << "holding on never broke the ball";
    const glm::vec3 spot = scene.spawner->GetPlayerBallObject()->GetTransform().Position();

    const int frames = static_cast<int>((PlayerBall::GAME_OVER_DELAY - 0.05) * 60.0);
    const std::unique_ptr<Texture2D> image = Screenshot("game_level_window_death", frames);
    ASSERT_NE(image, nullptr);
    CollectDrawn();
    int pieces = 0;
    int shown = 0;
    std::ostringstream missing;
    for (PlayerShard* piece : Engine::Get().FindComponentsOfType<PlayerShard>())
    {
        const MeshRenderer* renderer = piece->Object()->GetComponentInChildren<MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        ++pieces;
        const glm::vec3 at = renderer->Object()->GetTransform().Position();
        EXPECT_GT(glm::length(at - spot), BallTemplates::BALL_RADIUS) << "the pieces should have come apart";
        const auto pixel = ShownAt(at, *renderer);
        if (pixel && Near(image->GetPixel(pixel->first, pixel->second), glm::vec3(renderer->GetMaterial().Color())))
        {
            ++shown;
        }
        else
        {
            const glm::vec2 p = ToPixel(at);
            missing << "\n  " << piece->Object()->Name() << " at pixel " << p.x << ", " << p.y;
        }
    }
    EXPECT_EQ(pieces, BallTemplates::SHARD_COUNT);
    EXPECT_GE(shown * 2, pieces) << "only " << shown << " of " << pieces << " pieces show, missing:" << missing.str();
}

namespace
{

bool InTree(const SceneObject* object, const SceneObject* root)
{
    for (; object != nullptr; object = object->Parent())
    {
        if (object == root)
        {
            return true;
        }
    }
    return false;
}

} // namespace

// Every packaged skin, equipped, shows in its own colours and pattern on the ball in play.
TEST_F(GameLevelWindowTest, TheEquippedSkinShowsItsColoursOnTheBallInPlay)
{
    CacheAllPackagedContent();
    ASSERT_NE(ZorblitPaletteManager::Instance(), nullptr);
    const GameScene::Objects scene = GameScene::Build();
    ASSERT_NE(scene.spawner, nullptr);
    m_camera = scene.camera->GetComponent<Camera>();
    ASSERT_NE(m_camera, nullptr);
    HandPackagedCatalogue();
    Renderer::SetLighting(SuiteWindow::Flat());

    for (const BallSkinTable::Skin& skin : BallSkinTable::Packaged().skins)
    {
        ZorblitThemeUtils::Instance()->EquipItem(skin.clientID);
        const std::unique_ptr<Texture2D> image = Screenshot("skin_" + skin.clientID);
        ASSERT_NE(image, nullptr);
        SceneObject* ball = scene.spawner->GetPlayerBallObject();
        ASSERT_NE(ball, nullptr) << skin.clientID;
        ASSERT_EQ(ball->Name(), skin.ballTemplate.substr(skin.ballTemplate.rfind('/') + 1));
        CollectDrawn();

        // Points over the ball's disc where the ball shows unhidden in one colour (the same two
        // pixels away on every side), each compared with that colour. A belt is a stack of thin
        // shapes of one colour, so the colour, not the shape, is what must agree around a point.
        auto colourAt = [&](double x, double y) -> std::optional<glm::vec3>
        {
            const Hit hit = Trace(x, y);
            if (hit.renderer == nullptr || !InTree(hit.renderer->Object(), ball))
            {
                return std::nullopt;
            }
            const Material& material = hit.renderer->GetMaterial();
            return glm::vec3(hit.top ? material.TopColor() : material.Color());
        };
        const glm::vec3 centre = ball->GetTransform().Position();
        const glm::vec2 middle = ToPixel(centre);
        const float radius = glm::length(ToPixel(centre + glm::vec3(BallTemplates::BALL_RADIUS, 0.0f, 0.0f)) - middle);
        ASSERT_GT(radius, 5.0f) << "the ball is too small to look at";
        int own = 0;
        int pattern = 0;
        int mismatches = 0;
        std::ostringstream examples;
        for (float dy = -radius; dy <= radius; dy += 1.0f)
        {
            for (float dx = -radius; dx <= radius; dx += 1.0f)
            {
                const int x = static_cast<int>(std::floor(middle.x + dx));
                const int y = static_cast<int>(std::floor(middle.y + dy));
                const std::optional<glm::vec3> expected = colourAt(x, y);
                bool clear = expected.has_value();
                for (const auto& [ox, oy] : {std::pair{2, 0}, {-2, 0}, {0, 2}, {0, -2}})
                {
                    clear = clear && colourAt(x + ox, y + oy) == expected;
                }
                if (!clear)
                {
                    continue;
                }
                if (!Near(image->GetPixel(x, y), *expected) && ++mismatches <= 4)
                {
                    examples << "\n  pixel " << x << ", " << y << ": got " << Describe(image->GetPixel(x, y))
                             << ", expected " << Describe(*expected);
                }
                (Color32::FromColor(glm::vec4(*expected, 1.0f)) == Color32::FromColor(skin.colour) ? own : pattern)++;
            }
        }
        EXPECT_EQ(mismatches, 0) << skin.clientID << ":" << examples.str();
        EXPECT_GT(own, 10) << skin.clientID << ": its own colour hardly shows";
        if (skin.pattern != BallSkinTable::Pattern::PLAIN)
        {
            EXPECT_GT(pattern, 0) << skin.clientID << ": its pattern does not show";
        }
    }
}
