/*
 * Draws small scenes in a real window and checks the picture that comes back pixel by pixel. A
 * test builds its objects, lets the fixture run some frames, then reads the screen into a texture.
 * Two tests check it with Compare, which casts a ray per sampled pixel through the collider shapes
 * and computes the colour that should appear there; others project chosen world points to pixels
 * and look at those. Both ways go through m_camera, so it must point at the camera that drew the
 * picture. The rest covers window events, resizing, off-screen targets, draw calls and blending
 * order.
 */
#include "app/SuiteWindow.h"
#include "platform/GlRenderer.h"
#include "platform/Window.h"

#include "support/KernelFixture.h"

#include "platform/Camera.h"
#include "platform/Geometry.h"
#include "platform/ImageDecoding.h"
#include "platform/ImageEncoding.h"
#include "platform/Input.h"
#include "platform/MeshRenderer.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

#include <SDL.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Platform;

namespace
{

// Unpacks 0xRRGGBB into channels from 0 to 1: 0xff5b00 gives red 255/255 = 1.0, green 91/255 =
// 0.357 and blue 0. Alpha is not part of the number and comes from the second argument.
glm::vec4 Hex(unsigned rgb, float alpha = 1.0f)
{
    return {((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, alpha};
}

// Scales the three colour channels by 0.85 and leaves alpha alone, so an opaque colour stays
// opaque. SOLID (1.0, 0.357, 0) becomes (1.0 * 0.85, 0.357 * 0.85, 0) = (0.85, 0.303, 0), far
// enough from the original to tell top faces from sides.
glm::vec4 Darker(const glm::vec4& color)
{
    return {glm::vec3(color) * 0.85f, color.a};
}

const glm::vec4 BACKGROUND = Hex(0x2ffff6);
const glm::vec4 SMASHABLE = Hex(0x5f28ea);
const glm::vec4 SOLID = Hex(0xff5b00);
const glm::vec4 BALL = Hex(0xff3399);
const glm::vec4 SHARD = Hex(0x22aa44);

// What the picture should show along one ray: the first opaque surface hit, or the
// background, seen through a transparent quad when the ray crosses one first.
struct Expected
{
    int object = -1;      // index into the scene's solids; -1 for the background
    bool top = false;     // the surface is its object's top face (and the top has its own colour)
    bool throughQuad = false;
    glm::vec3 color{0.0f};

    // Colour is left out of the comparison: on the lit ball it changes from pixel to pixel
    // although the surface is the same, and Compare would otherwise throw those pixels away as
    // edges.
    bool SameSurface(const Expected& other) const
    {
        return object == other.object && top == other.top && throughQuad == other.throughQuad;
    }
};

// The fixed scene: three rings of a breakable and a solid segment, a ball, a shard, a
// half-transparent splat, and two boxes that must not show (one disabled, one inactive).
class WindowSceneTest : public KernelFixture
{
protected:
    // The two sizes differ, so the resize test can swap them and get another aspect: 480 / 320 =
    // 1.5 becomes 320 / 480 = 0.667.
    static constexpr int WIDTH = 480;
    static constexpr int HEIGHT = 320;
    static constexpr int FRAMES = 5;

    // Pairs a drawn object with the collider shape it should look like. Trace takes the pose and
    // the colours from the renderer and the outline from the shape, so the shape must have the
    // same dimensions as the mesh. The pointer does not own the renderer; an entry has to go when
    // its object is destroyed.
    struct Solid
    {
        MeshRenderer* renderer;
        ColliderShape shape;
    };

    // One window for the whole suite: a process opens its window once, as the runner does.
    static void SetUpTestSuite() { SuiteWindow::Open(WIDTH, HEIGHT, "Zorblit window test"); }
    static void TearDownTestSuite() { SuiteWindow::Close(); }

    void SetUp() override
    {
        KernelFixture::SetUp();
        // Saved before the skip below, because GoogleTest runs TearDown after a skipped SetUp too,
        // and TearDown writes this value back. Lighting is shared by the whole process, so a
        // test's change would otherwise carry over into the next one.
        m_lighting = Renderer::GetLighting();
        if (!Window::DisplayAvailable())
        {
            GTEST_SKIP() << "no display: tests/app/window_test.sh runs this under xvfb-run";
        }
        ASSERT_NE(SuiteWindow::Get(), nullptr) << SuiteWindow::Error();
        m_window = SuiteWindow::Get();
        m_renderer = SuiteWindow::Renderer();
        // Back to the suite's size after a test that resized the window.
        ResizeTo(WIDTH, HEIGHT);
    }

    void TearDown() override
    {
        Renderer::SetLighting(m_lighting);
        KernelFixture::TearDown();
    }

    // Asks for a new window size and waits (at most 3 s) until the window system gave it.
    bool ResizeTo(int width, int height)
    {
        if (m_window->PixelWidth() == width && m_window->PixelHeight() == height)
        {
            return true;
        }
        m_window->SetSize(width, height);
        // The new size arrives through window events, so the loop has to pump them: up to 300
        // rounds of 10 ms. It stops as soon as both dimensions match, and the return value comes
        // from the size reached, not from the request.
        for (int i = 0; i < 300 && (m_window->PixelWidth() != width || m_window->PixelHeight() != height); ++i)
        {
            m_window->PumpEvents(10);
        }
        return m_window->PixelWidth() == width && m_window->PixelHeight() == height;
    }

    // Creates an object with one mesh and sets its base colour; a separate top colour is up to the
    // caller. The object is not entered in m_solids, so a test that uses Compare must add it there
    // itself, or the picture will show something the trace does not know.
    MeshRenderer* Add(const std::string& name, const MeshShape& shape, const glm::vec4& color, SceneObject* parent = nullptr)
    {
        SceneObject* object = SceneObject::Create(name, parent);
        MeshRenderer* renderer = object->AddComponent<MeshRenderer>(shape);
        renderer->GetMaterial().SetColor(color);
        return renderer;
    }

    // Fills m_camera, m_ball, m_splat, m_solids and m_hidden, which the helpers below read. The
    // order of m_solids matters: Compare tells breakable from solid segments by even and odd
    // index, so the ring pairs must come first and stay in that order.
    void BuildScene(bool orthographic)
    {
        Camera* camera = SceneObject::CreateWith<Camera>("Main Camera");
        camera->SetMain(true);
        camera->SetOrthographic(orthographic);
        camera->SetOrthographicSize(2.2f);
        camera->SetBackgroundColor(BACKGROUND);
        camera->Object()->GetTransform().SetPosition({0.0f, 1.6f, -4.2f});
        // Tilts the view 18 degrees downwards. The central ray of the perspective view falls 4.2 *
        // tan(18°) = 1.36 on its way to z = 0 and passes there at a height of about 0.24, so the
        // rings' top faces are visible.
        camera->Object()->GetTransform().SetRotation(glm::angleAxis(glm::radians(18.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
        m_camera = camera;

        for (int i = 0; i < 3; ++i)
        {
            SceneObject* ring = SceneObject::Create("Ring " + std::to_string(i));
            // The rings stand at y = 0, -0.6 and -1.2 and are turned by 0, 40 and 80 degrees, so a
            // ring drawn with another one's placement shows its solid segment in the wrong spot.
            ring->GetTransform().SetLocalPosition({0.0f, -0.6f * static_cast<float>(i), 0.0f});
            ring->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(40.0f * static_cast<float>(i)), glm::vec3(0, 1, 0)));
            // The two sectors share radii and thickness and meet at 300 and 360 degrees, so
            // together they close the ring: 300 degrees breakable and 60 degrees solid.
            const SectorSlabShape breakable{0.35f, 1.2f, 0.0f, 300.0f, -0.08f, 0.08f};
            const SectorSlabShape solid{0.35f, 1.2f, 300.0f, 360.0f, -0.08f, 0.08f};
            MeshRenderer* a = Add("Smash", breakable, SMASHABLE, ring);
            a->GetMaterial().SetColor(Material::TOP_COLOR, Darker(SMASHABLE));
            MeshRenderer* b = Add("Solid", solid, SOLID, ring);
            b->GetMaterial().SetColor(Material::TOP_COLOR, Darker(SOLID));
            m_solids.push_back({a, breakable});
            m_solids.push_back({b, solid});
        }
        MeshRenderer* ball = Add("Ball", SphereShape{0.22f}, BALL);
        // The ball's lowest point is 0.35 - 0.22 = 0.13, above the top ring's upper face at 0.08,
        // so the two do not intersect.
        ball->Object()->GetTransform().SetPosition({0.0f, 0.35f, -0.75f});
        m_solids.push_back({ball, SphereShape{0.22f}});
        m_ball = ball;

        MeshRenderer* shard = Add("Shard", BoxShape{{0.12f, 0.12f, 0.12f}}, SHARD);
        shard->Object()->GetTransform().SetPosition({1.5f, 0.3f, -0.5f});
        shard->Object()->GetTransform().SetRotation(glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1, 1, 0))));
        m_solids.push_back({shard, BoxShape{{0.12f, 0.12f, 0.12f}}});

        // Black, unlike any other colour in the scene, and left out of m_solids: the trace expects
        // whatever lies behind it, so drawing it by mistake makes Compare fail as well as the
        // direct check on m_hidden.
        MeshRenderer* disabled = Add("Disabled", BoxShape{{0.15f, 0.15f, 0.15f}}, glm::vec4(0, 0, 0, 1));
        disabled->Object()->GetTransform().SetPosition({-1.5f, 0.3f, -0.5f});
        disabled->SetEnabled(false);
        m_hidden.push_back(disabled->Object()->GetTransform().Position());
        MeshRenderer* inactive = Add("Inactive", BoxShape{{0.15f, 0.15f, 0.15f}}, glm::vec4(0, 0, 0, 1));
        inactive->Object()->GetTransform().SetPosition({-1.5f, -0.5f, -0.5f});
        inactive->Object()->SetActive(false);
        m_hidden.push_back({-1.5f, -0.5f, -0.5f});

        // A splat lying on the top ring's breakable segment.
        MeshRenderer* splat = Add("Splat", QuadShape{{0.4f, 0.4f}}, glm::vec4(1.0f, 1.0f, 1.0f, 0.5f));
        // The top ring's upper face is at 0.08, so the splat floats 0.002 above it and wins the
        // depth test instead of sharing a plane. Its corners lie between about 0.54 and 1.08 from
        // the axis, inside the ring's 0.35 to 1.2.
        splat->Object()->GetTransform().SetPosition({0.7f, 0.082f, -0.4f});
        m_splat = splat;
    }

    // The ray through the centre of pixel (x, y) of a width x height picture, near to far plane.
    std::pair<glm::dvec3, glm::dvec3> Ray(double x, double y, int width, int height) const
    {
        // Worked out in double precision from the camera's current matrices, so the ray follows
        // the aspect the camera has now, also after a resize.
        const glm::dmat4 inverse = glm::inverse(glm::dmat4(m_camera->ProjectionMatrix() * m_camera->WorldToCameraMatrix()));
        // The half moves from the pixel's corner to its centre; pixel 0 of 480 gives 0.5 / 480 * 2
        // - 1 = -0.998. Row 0 is the bottom of the picture, as -1 is the bottom in normalised
        // device coordinates.
        const glm::dvec2 ndc((x + 0.5) / width * 2.0 - 1.0, (y + 0.5) / height * 2.0 - 1.0);
        const glm::dvec4 nearPoint = inverse * glm::dvec4(ndc, -1.0, 1.0);
        const glm::dvec4 farPoint = inverse * glm::dvec4(ndc, 1.0, 1.0);
        // The division by w undoes the perspective and has to come before the subtraction, since
        // the two points have different w. The second value is the whole way from near to far
        // plane, so a hit at t = 0.5 lies halfway along it.
        const glm::dvec3 from = glm::dvec3(nearPoint) / nearPoint.w;
        return {from, glm::dvec3(farPoint) / farPoint.w - from};
    }

    // Computes the expected colour with the lighting set at the moment of the call: ambient plus
    // the light scaled by the cosine between normal and light. Surfaces turned away get ambient
    // only, and the result is cut off at 1 as the screen would. Compare must therefore run before
    // a test changes the lighting.
    static glm::vec3 Shade(const glm::vec4& albedo, const glm::vec3& normal)
    {
        const Lighting& lighting = Renderer::GetLighting();
        const glm::vec3 towards = -glm::normalize(lighting.direction);
        const float diffuse = std::max(glm::dot(glm::normalize(normal), towards), 0.0f);
        return glm::min(glm::vec3(albedo) * (lighting.ambient + lighting.color * diffuse), glm::vec3(1.0f));
    }

    // Finds the nearest solid by sweeping along the pixel's ray, then lays the splat over it if
    // the ray crosses the splat first. With no hit the background colour stays, unshaded.
    Expected Trace(double x, double y, int width, int height) const
    {
        const auto [from, motion] = Ray(x, y, width, height);
        Expected expected;
        expected.color = glm::vec3(BACKGROUND);
        // A t of 1 is the far plane, so 2 is farther than a hit on the ray and the first one found
        // replaces it.
        double nearest = 2.0;
        for (size_t i = 0; i < m_solids.size(); ++i)
        {
            const Transform& transform = m_solids[i].renderer->Object()->GetTransform();
            const auto posed = Geometry::PosedShape::Make(
                m_solids[i].shape, Pose{transform.Position(), transform.Rotation(), transform.LossyScale()});
            const auto hit = posed.Sweep(from, motion, 0.0);
            if (!hit || hit->t >= nearest)
            {
                continue;
            }
            nearest = hit->t;
            const Material& material = m_solids[i].renderer->GetMaterial();
            // The conjugate of a unit quaternion is its inverse, so this turns the world normal
            // into the object's own space. The top face is then recognised however the object is
            // turned, while Shade still gets the world normal.
            const glm::vec3 localNormal = glm::conjugate(transform.Rotation()) * glm::vec3(hit->normal);
            const bool top = localNormal.y > 0.5f && material.TopColor() != material.Color();
            expected.object = static_cast<int>(i);
            expected.top = top;
            expected.color = Shade(top ? material.TopColor() : material.Color(), glm::vec3(hit->normal));
        }
        // The splat: a quad facing up at its object's height.
        const glm::vec3 centre = m_splat != nullptr ? m_splat->Object()->GetTransform().Position() : glm::vec3(0.0f);
        // Tests that never create a splat skip this step, and a level ray is skipped too because
        // the next line divides by motion.y.
        if (m_splat != nullptr && std::abs(motion.y) > 0.0)
        {
            const double t = (centre.y - from.y) / motion.y;
            const glm::dvec3 point = from + motion * t;
            // 0.2 is half the 0.4 side given to the splat in BuildScene, and the test assumes an
            // unrotated square. A change to the splat's size or rotation there needs the same
            // change here.
            if (t > 0.0 && t < nearest && std::abs(point.x - centre.x) < 0.2 && std::abs(point.z - centre.z) < 0.2)
            {
                const glm::vec4 color = m_splat->GetMaterial().Color();
                // Plain alpha blending over what was found behind. Under flat light, white at
                // alpha 0.5 over the darkened breakable red of 81 gives 255 * 0.5 + 81 * 0.5 =
                // 168. The object index keeps naming the solid behind the splat.
                expected.color = Shade(color, {0.0f, 1.0f, 0.0f}) * color.a + expected.color * (1.0f - color.a);
                expected.throughQuad = true;
            }
        }
        return expected;
    }

    // Compares the picture with the traced scene on a grid of pixels away from any edge;
    // answers how many pixels of each kind were compared.
    struct Coverage
    {
        int background = 0;
        int smashable = 0;
        int solid = 0;
        int tops = 0;
        int ball = 0;
        int shard = 0;
        int splat = 0;
    };

    // Needs m_camera and the lighting as they were when the image was drawn. A pixel that differs
    // is reported but not counted in the coverage, so the counts speak only for pixels that
    // matched.
    Coverage Compare(const Texture& image, float tolerance) const
    {
        Coverage coverage;
        std::ostringstream mismatches;
        int mismatchCount = 0;
        const int width = image.Width();
        const int height = image.Height();
        // Every fifth pixel in both directions from 4 on: 95 columns by 63 rows, 5985 samples for
        // a 480 x 320 image. The margin of 4 keeps the probes two pixels away inside the picture.
        for (int y = 4; y < height - 4; y += 5)
        {
            for (int x = 4; x < width - 4; x += 5)
            {
                const Expected expected = Trace(x, y, width, height);
                bool clear = true;
                for (const auto& [dx, dy] : {std::pair{2.0, 0.0}, {-2.0, 0.0}, {0.0, 2.0}, {0.0, -2.0}})
                {
                    // Four more rays, two pixels to each side, must meet the same surface. Near an
                    // outline the rasterised mesh and the exact shape may disagree about a pixel,
                    // so such pixels are skipped rather than judged.
                    clear = clear && Trace(x + dx, y + dy, width, height).SameSurface(expected);
                }
                if (!clear)
                {
                    continue;
                }
                const Color32 pixel = image.GetPixel(x, y);
                const glm::vec3 actual(pixel.r / 255.0f, pixel.g / 255.0f, pixel.b / 255.0f);
                const glm::vec3 error = glm::abs(actual - expected.color);
                if (std::max({error.r, error.g, error.b}) > tolerance)
                {
                    // Each mismatch is counted but only the first eight are described, which keeps
                    // the message readable when the whole picture is wrong.
                    if (++mismatchCount <= 8)
                    {
                        mismatches << "\n  pixel " << x << ", " << y << ": got " << int(pixel.r) << " " << int(pixel.g)
                                   << " " << int(pixel.b) << ", expected " << std::lround(expected.color.r * 255) << " "
                                   << std::lround(expected.color.g * 255) << " " << std::lround(expected.color.b * 255)
                                   << " (object " << expected.object << (expected.top ? ", top" : "")
                                   << (expected.throughQuad ? ", through the splat" : "") << ")";
                    }
                    continue;
                }
                // Asked first because a splat pixel also carries the index of the solid behind it
                // and would be counted as that solid instead.
                if (expected.throughQuad)
                {
                    ++coverage.splat;
                }
                else if (expected.object < 0)
                {
                    ++coverage.background;
                }
                else if (m_solids[static_cast<size_t>(expected.object)].renderer == m_ball)
                {
                    ++coverage.ball;
                }
                else if (std::holds_alternative<BoxShape>(m_solids[static_cast<size_t>(expected.object)].shape))
                {
                    ++coverage.shard;
                }
                else
                {
                    // Holds for BuildScene's order, where indices 0, 2 and 4 are breakable and 1,
                    // 3 and 5 solid. For another list the split means nothing and only the sum of
                    // the two counts is useful.
                    const bool smashable = expected.object % 2 == 0;
                    (smashable ? coverage.smashable : coverage.solid)++;
                    coverage.tops += expected.top ? 1 : 0;
                }
            }
        }
        EXPECT_EQ(mismatchCount, 0) << mismatchCount << " pixels differ from the scene, e.g.:" << mismatches.str();
        return coverage;
    }

    // Guards against an empty success: Compare finds no mismatch either when a kind of surface is
    // never sampled, for instance because the camera looks elsewhere. The limits are low for small
    // things, such as two pixels for the shard.
    static void ExpectCovered(const Coverage& coverage)
    {
        EXPECT_GT(coverage.background, 100);
        EXPECT_GT(coverage.smashable, 100);
        EXPECT_GT(coverage.solid, 5);
        EXPECT_GT(coverage.tops, 20);
        EXPECT_GT(coverage.ball, 10);
        EXPECT_GT(coverage.shard, 1);
        EXPECT_GT(coverage.splat, 1);
    }

    // The reverse of Ray: projects a world point to pixel coordinates with row 0 at the bottom.
    // The middle of a 480 wide picture comes out as 240.0, and callers cut off the fraction to get
    // the pixel that contains the point. The point must lie in front of the camera, since the
    // result is divided by w.
    glm::vec2 ToPixel(const glm::vec3& world, int width, int height) const
    {
        const glm::vec4 clip = m_camera->ProjectionMatrix() * m_camera->WorldToCameraMatrix() * glm::vec4(world, 1.0f);
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        return {(ndc.x * 0.5f + 0.5f) * static_cast<float>(width), (ndc.y * 0.5f + 0.5f) * static_cast<float>(height)};
    }

    // Draws `frames` frames and reads the last one back, through a PNG file as the runner writes it.
    std::shared_ptr<Texture2D> Screenshot(const std::string& name, int frames = FRAMES)
    {
        Frames(frames);
        // Read before Present, as OpenGL leaves the back buffer's contents undefined after a swap.
        std::unique_ptr<Texture2D> screen = m_renderer->ReadScreen();
        m_window->Present();
        // The failure is recorded without ending the test, so callers have to check the returned
        // pointer before using it.
        if (!screen)
        {
            ADD_FAILURE() << "no screen image";
            return nullptr;
        }
        const std::vector<uint8_t> png = SuiteWindow::Keep(*screen, name);
        ImageDecoding::Result decoded = ImageDecoding::Decode(png.data(), png.size());
        EXPECT_TRUE(decoded) << decoded.error;
        return decoded.texture;
    }

    Window* m_window = nullptr;
    GlRenderer* m_renderer = nullptr;
    Lighting m_lighting;
    // The camera that Ray and ToPixel look through; null until BuildScene or the test sets it.
    Camera* m_camera = nullptr;
    MeshRenderer* m_ball = nullptr;
    MeshRenderer* m_splat = nullptr;
    // What Trace believes is on screen. Tests that only look at single points leave it empty.
    std::vector<Solid> m_solids;
    std::vector<glm::vec3> m_hidden;
};

} // namespace

// Flat light comes first, because material colours then reach the screen unchanged and the
// comparison can be tight: 2.5 / 255 lets a channel be off by two levels.
TEST_F(WindowSceneTest, PerspectiveViewShowsWhatTheCollidersHold)
{
    BuildScene(false);
    Renderer::SetLighting(SuiteWindow::Flat());
    auto flat = Screenshot("window_scene_flat");
    ASSERT_TRUE(flat);
    ASSERT_EQ(flat->Width(), WIDTH);
    ASSERT_EQ(flat->Height(), HEIGHT);
    ExpectCovered(Compare(*flat, 2.5f / 255.0f));
    for (const glm::vec3& hidden : m_hidden)
    {
        const glm::vec2 at = ToPixel(hidden, WIDTH, HEIGHT);
        EXPECT_EQ(flat->GetPixel(static_cast<int>(at.x), static_cast<int>(at.y)), Color32::FromColor(BACKGROUND))
            << "a disabled renderer or an inactive object is not drawn";
    }

    // Lit by the scene's light: every surface keeps its hue, shaded by its facing.
    Renderer::SetLighting(Lighting{});
    auto lit = Screenshot("window_scene_lit");
    ASSERT_TRUE(lit);
    // Wider than the flat comparison: 0.05 lets a channel differ by 12 of 255 levels.
    ExpectCovered(Compare(*lit, 0.05f));
}

TEST_F(WindowSceneTest, OrthographicViewAndResizingKeepTheCamerasRules)
{
    BuildScene(true);
    Renderer::SetLighting(SuiteWindow::Flat());
    auto wide = Screenshot("window_scene_orthographic");
    ASSERT_TRUE(wide);
    ExpectCovered(Compare(*wide, 2.5f / 255.0f));
    // Has to be computed before the resize, since ToPixel uses the projection the camera has at
    // that moment.
    const glm::vec2 ballBefore = ToPixel(m_ball->Object()->GetTransform().Position(), WIDTH, HEIGHT);

    // A tall window: the view keeps its height in world units and follows the new aspect.
    if (!ResizeTo(HEIGHT, WIDTH))
    {
        // A desktop's window manager may refuse; the virtual display of window_test.sh does
        // not, and that script fails on a skipped test.
        GTEST_SKIP() << "the window system did not resize the window";
    }
    // Width and height are swapped from here on: the window is now 320 wide and 480 high, so
    // HEIGHT stands for the width.
    EXPECT_EQ(Input::ScreenWidth(), HEIGHT);
    EXPECT_EQ(Input::ScreenHeight(), WIDTH);
    EXPECT_FLOAT_EQ(m_camera->Aspect(), static_cast<float>(HEIGHT) / static_cast<float>(WIDTH));
    auto tall = Screenshot("window_scene_tall");
    ASSERT_TRUE(tall);
    ASSERT_EQ(tall->Width(), HEIGHT);
    ASSERT_EQ(tall->Height(), WIDTH);
    // Only two kinds are required here instead of the full ExpectCovered, since the narrower view
    // can cut off things at the side, such as the shard at x = 1.5.
    const Coverage coverage = Compare(*tall, 2.5f / 255.0f);
    EXPECT_GT(coverage.ball, 10);
    EXPECT_GT(coverage.smashable, 100);
    // Orthographic: the ball keeps its height on screen relative to the view's height.
    const glm::vec2 ballAfter = ToPixel(m_ball->Object()->GetTransform().Position(), HEIGHT, WIDTH);
    EXPECT_NEAR(ballAfter.y / WIDTH, ballBefore.y / HEIGHT, 1e-4f);
}

// Gives a second camera the main camera's pose and a small texture to draw into, then checks both
// pictures. The two background colours differ, so a picture cleared by the wrong camera is
// noticed.
TEST_F(WindowSceneTest, ACameraWithATargetTextureFillsItsPixels)
{
    BuildScene(false);
    Renderer::SetLighting(SuiteWindow::Flat());
    auto target = std::make_shared<RenderTexture>(96, 64, 24);
    Camera* capture = SceneObject::CreateWith<Camera>("Capture");
    capture->SetTargetTexture(target);
    capture->SetBackgroundColor(Hex(0x000080));
    capture->Object()->GetTransform().SetPosition(m_camera->Object()->GetTransform().Position());
    capture->Object()->GetTransform().SetRotation(m_camera->Object()->GetTransform().Rotation());
    Frames(2);

    // Same pose, own aspect: the ball sits where that camera projects it.
    Camera* main = m_camera;
    // ToPixel projects through m_camera, so the capture camera takes its place for the off-screen
    // checks. The checks in between do not end the test on failure, so the main camera is put back
    // in any case.
    m_camera = capture;
    const glm::vec2 ball = ToPixel(m_ball->Object()->GetTransform().Position(), 96, 64);
    EXPECT_EQ(target->GetPixel(static_cast<int>(ball.x), static_cast<int>(ball.y)), Color32::FromColor(BALL));
    EXPECT_EQ(target->GetPixel(2, 62), Color32::FromColor(Hex(0x000080)));
    m_camera = main;

    // The screen camera still draws the screen after the off-screen pass.
    std::unique_ptr<Texture2D> screen = m_renderer->ReadScreen();
    ASSERT_TRUE(screen);
    const glm::vec2 onScreen = ToPixel(m_ball->Object()->GetTransform().Position(), WIDTH, HEIGHT);
    EXPECT_EQ(screen->GetPixel(static_cast<int>(onScreen.x), static_cast<int>(onScreen.y)), Color32::FromColor(BALL));
    EXPECT_EQ(screen->GetPixel(2, HEIGHT - 3), Color32::FromColor(BACKGROUND));
}

// Feeds events into SDL's own queue, so they take the same way through PumpEvents as real ones.
// The queue is emptied first; otherwise an event left from opening the window could be the one at
// index 0.
TEST_F(WindowSceneTest, WindowEventsReachTheInputAndTheApp)
{
    // Whatever the window system said on opening goes first.
    m_window->PumpEvents();
    Frames(1);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 100;
    press.button.y = 40;
    SDL_PushEvent(&press);
    m_window->PumpEvents();
    Frames(1);
    // The press, perhaps followed by moves of the real pointer under the virtual display.
    ASSERT_GE(Input::PointerEvents().size(), 1u);
    EXPECT_EQ(Input::PointerEvents()[0].phase, PointerPhase::Down);
    EXPECT_FLOAT_EQ(Input::PointerEvents()[0].x, 100.5f);
    // SDL counts y downwards from the top, the input upwards from the bottom, and both coordinates
    // name the pixel's centre: 320 - 40 - 0.5 = 279.5.
    EXPECT_FLOAT_EQ(Input::PointerEvents()[0].y, HEIGHT - 40 - 0.5f);
    EXPECT_TRUE(Input::PointerHeld(0));

    SDL_Event close{};
    close.type = SDL_QUIT;
    SDL_PushEvent(&close);
    m_window->PumpEvents();
    // No frame runs between the pump and this check, so pumping alone must pass on the request to
    // quit.
    EXPECT_TRUE(App::QuitRequested());
}

// Does not use BuildScene, so m_ball and m_splat stay null: Trace leaves out the splat, and
// Compare sorts the segments into its smashable and solid counts by index alone.
TEST_F(WindowSceneTest, AColumnOfSegmentsDrawsInOneCallPerShapeAndShowsEachChangeInTheNextFrame)
{
    Camera* camera = SceneObject::CreateWith<Camera>("Main Camera");
    camera->SetMain(true);
    camera->SetBackgroundColor(BACKGROUND);
    camera->Object()->GetTransform().SetPosition({0.0f, 1.6f, -4.2f});
    camera->Object()->GetTransform().SetRotation(glm::angleAxis(glm::radians(18.0f), glm::vec3(1.0f, 0.0f, 0.0f)));
    m_camera = camera;
    // Four rings of twelve segments, every segment in a colour of its own, so that a
    // segment drawn with another one's placement or colour shows.
    constexpr int RINGS = 4;
    constexpr int SEGMENTS = 12;
    std::vector<std::vector<MeshRenderer*>> column(RINGS);
    for (int ring = 0; ring < RINGS; ++ring)
    {
        SceneObject* object = SceneObject::Create("Ring " + std::to_string(ring));
        object->GetTransform().SetLocalPosition({0.0f, -0.6f * static_cast<float>(ring), 0.0f});
        object->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(40.0f * static_cast<float>(ring)), glm::vec3(0, 1, 0)));
        for (int segment = 0; segment < SEGMENTS; ++segment)
        {
            const float start = 30.0f * static_cast<float>(segment);
            const SectorSlabShape shape{0.35f, 1.2f, start, start + 30.0f, -0.08f, 0.08f};
            // Green tells the ring and red and blue tell the segment. Neighbouring segments differ
            // by 0.06 in red, about 15 of 255 levels, and still by 13 on the darkened tops, well
            // above the tolerance of 2.5.
            const glm::vec4 color{0.2f + 0.06f * static_cast<float>(segment), 0.25f + 0.2f * static_cast<float>(ring),
                                  0.9f - 0.05f * static_cast<float>(segment), 1.0f};
            MeshRenderer* renderer = Add("Segment", shape, color, object);
            renderer->GetMaterial().SetColor(Material::TOP_COLOR, Darker(color));
            m_solids.push_back({renderer, shape});
            column[static_cast<size_t>(ring)].push_back(renderer);
        }
    }
    Renderer::SetLighting(SuiteWindow::Flat());
    auto before = Screenshot("window_scene_column");
    ASSERT_TRUE(before);
    // The 48 segments have only 12 different shapes, because segment n has the same angles in all
    // four rings; only placement and colour differ.
    EXPECT_EQ(m_renderer->LastFrameDrawCalls(), SEGMENTS) << "one call per segment shape, whatever the rings";

    // The middle of a segment's top face, on screen.
    const auto topCentre = [&](const MeshRenderer& renderer, int segment) {
        const float radians = glm::radians(30.0f * static_cast<float>(segment) + 15.0f);
        // The middle of the sector: half of its 30 degrees, the mean radius (0.35 + 1.2) / 2 =
        // 0.775 and the upper face at 0.08. Angles run from +x towards -z, so segment 3 at 105
        // degrees lies at (-0.20, 0.08, -0.75), on the camera's side.
        const glm::vec3 local(std::cos(radians) * 0.775f, 0.08f, -std::sin(radians) * 0.775f);
        const Transform& transform = renderer.Object()->GetTransform();
        return ToPixel(transform.Position() + transform.Rotation() * local, WIDTH, HEIGHT);
    };
    // Two segments of the top ring facing the camera: one repainted, one broken.
    MeshRenderer* repainted = column[0][3];
    MeshRenderer* broken = column[0][2];
    const glm::vec2 repaintedAt = topCentre(*repainted, 3);
    // Both positions, and the top colour below, are taken while the segment still exists; after
    // Destroy its renderer must not be read.
    const glm::vec2 brokenAt = topCentre(*broken, 2);
    const auto near = [](const Color32& pixel, const glm::vec4& color) {
        const glm::vec3 error = glm::abs(glm::vec3(pixel.r, pixel.g, pixel.b) / 255.0f - glm::vec3(color));
        return std::max({error.r, error.g, error.b}) <= 2.5f / 255.0f;
    };
    const glm::vec4 brokenTop = broken->GetMaterial().TopColor();
    // Shows that the segment really was visible at this pixel, without which its absence later
    // would prove nothing.
    ASSERT_TRUE(near(before->GetPixel(static_cast<int>(brokenAt.x), static_cast<int>(brokenAt.y)), brokenTop));

    const glm::vec4 red{0.95f, 0.05f, 0.1f, 1.0f};
    repainted->GetMaterial().SetColor(red);
    repainted->GetMaterial().SetColor(Material::TOP_COLOR, Darker(red));
    Engine::Get().Destroy(broken->Object());
    // Trace reads each listed renderer, so the entry has to go before Compare runs. The search
    // compares pointers only and does not touch the destroyed object.
    m_solids.erase(std::find_if(m_solids.begin(), m_solids.end(), [&](const Solid& solid) { return solid.renderer == broken; }));
    // One frame instead of the default five, so a change that takes an extra frame to appear fails
    // the test.
    auto after = Screenshot("window_scene_column_changed", 1);
    ASSERT_TRUE(after);
    EXPECT_TRUE(near(after->GetPixel(static_cast<int>(repaintedAt.x), static_cast<int>(repaintedAt.y)), Darker(red)));
    const Color32 brokenAfter = after->GetPixel(static_cast<int>(brokenAt.x), static_cast<int>(brokenAt.y));
    EXPECT_FALSE(near(brokenAfter, brokenTop)) << "a broken segment is gone from the next frame";
    // Every other segment where it stands, in its own colours.
    const Coverage coverage = Compare(*after, 2.5f / 255.0f);
    EXPECT_GT(coverage.background, 100);
    // The sum, because the index no longer says anything about the kind of segment here.
    EXPECT_GT(coverage.smashable + coverage.solid, 300);
    // Still 12: the broken segment's shape lives on in the other three rings.
    EXPECT_EQ(m_renderer->LastFrameDrawCalls(), SEGMENTS);
}

TEST_F(WindowSceneTest, NearerSurfacesWinAndTransparentOnesBlendFarthestFirstWhateverTheirCreationOrder)
{
    // Looking down +Z from z = -5: an object at z and (x, y) * (5 + z) / 5 lies on the line of
    // sight through (x, y, 0).
    Camera* camera = SceneObject::CreateWith<Camera>("Main Camera");
    camera->SetMain(true);
    camera->SetBackgroundColor(BACKGROUND);
    camera->Object()->GetTransform().SetPosition({0.0f, 0.0f, -5.0f});
    m_camera = camera;
    // Scales a point of the z = 0 plane so that it stays on the same line from the camera: (-2.4,
    // 0.8) at z = 2 becomes (-2.4, 0.8) * 7 / 5 = (-3.36, 1.12), which projects to the same pixel.
    const auto behind = [](const glm::vec2& at, float z) { return glm::vec3(at * (5.0f + z) / 5.0f, z); };
    Renderer::SetLighting(SuiteWindow::Flat());

    // A small object at z = 0 before a larger box at z = 2, on one line of sight: of one shape
    // (drawn in one batch) or of two (two batches), the near one made first or last.
    struct Case
    {
        const char* name;
        MeshShape nearShape;
        bool nearMadeFirst;
    };
    const std::vector<Case> cases = {
        {"box before box, near made first", BoxShape{glm::vec3(0.3f)}, true},
        {"box before box, far made first", BoxShape{glm::vec3(0.3f)}, false},
        {"ball before box, near made first", SphereShape{0.3f}, true},
        {"ball before box, far made first", SphereShape{0.3f}, false},
    };
    // The second point is 0.51 above the centre. With box sizes as half extents, the near box's
    // front edge appears at 1.1 * 5 / 4.7 = 1.17 and the far one's at 1.82 * 5 / 6.3 = 1.44, so a
    // height of 0.8 + 0.51 = 1.31 passes between them.
    std::vector<std::pair<glm::vec3, glm::vec3>> sightLines;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const glm::vec2 at(-2.4f + 1.6f * static_cast<float>(i), 0.8f);
        // Kept as a function so that the same object can be made before or after the far box,
        // which is the only difference between the paired cases.
        const auto makeNear = [&] {
            const bool ball = std::holds_alternative<SphereShape>(cases[i].nearShape);
            Add("Near", cases[i].nearShape, ball ? BALL : SHARD)->Object()->GetTransform().SetPosition(behind(at, 0.0f));
        };
        if (cases[i].nearMadeFirst)
        {
            makeNear();
        }
        Add("Far", BoxShape{glm::vec3(0.7f)}, SOLID)->Object()->GetTransform().SetPosition(behind(at, 2.0f));
        if (!cases[i].nearMadeFirst)
        {
            makeNear();
        }
        // Points on two lines of sight: through the near object's centre, and through the far
        // box between its top edge on screen and the near object's.
        sightLines.push_back({behind(at, 0.0f), glm::vec3(at.x, at.y + 0.51f, 0.0f)});
    }

    // Two half-transparent quads facing the camera, overlapping on screen: the near one blue
    // and made first, the far one red.
    const glm::quat facing = glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
    const glm::vec4 blue{0.1f, 0.2f, 0.9f, 0.5f};
    const glm::vec4 red{0.9f, 0.1f, 0.1f, 0.5f};
    MeshRenderer* nearQuad = Add("Near quad", QuadShape{{0.8f, 0.8f}}, blue);
    nearQuad->Object()->GetTransform().SetPosition(behind({-0.2f, -1.0f}, 0.0f));
    nearQuad->Object()->GetTransform().SetRotation(facing);
    MeshRenderer* farQuad = Add("Far quad", QuadShape{{0.8f, 0.8f}}, red);
    farQuad->Object()->GetTransform().SetPosition(behind({0.2f, -1.0f}, 1.0f));
    farQuad->Object()->GetTransform().SetRotation(facing);

    auto image = Screenshot("window_scene_depth_order");
    ASSERT_TRUE(image);
    const auto pixelAt = [&](const glm::vec3& world) {
        const glm::vec2 at = ToPixel(world, WIDTH, HEIGHT);
        const Color32 pixel = image->GetPixel(static_cast<int>(at.x), static_cast<int>(at.y));
        return glm::vec3(pixel.r, pixel.g, pixel.b) / 255.0f;
    };
    const auto expectNear = [](const glm::vec3& actual, const glm::vec3& expected, const std::string& what) {
        const glm::vec3 error = glm::abs(actual - expected);
        EXPECT_LE(std::max({error.r, error.g, error.b}), 2.5f / 255.0f)
            << what << ": got " << actual.r * 255 << " " << actual.g * 255 << " " << actual.b * 255;
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        const bool ball = std::holds_alternative<SphereShape>(cases[i].nearShape);
        expectNear(pixelAt(sightLines[i].first), glm::vec3(ball ? BALL : SHARD), std::string(cases[i].name) + ", the near object");
        expectNear(pixelAt(sightLines[i].second), glm::vec3(SOLID), std::string(cases[i].name) + ", the far box around it");
    }

    // The usual blend of one transparent layer over an opaque colour. Nested calls give the
    // farthest layer first, so the inner one is what the outer one covers.
    const auto over = [](const glm::vec4& top, const glm::vec3& below) { return glm::vec3(top) * top.a + below * (1.0f - top.a); };
    const glm::vec3 background(BACKGROUND);
    // In the z = 0 plane the near quad spans x from -0.6 to 0.2 and the far one, shrunk by 5 / 6,
    // from -0.13 to 0.53. So -0.4 meets only the near quad, 0.37 only the far one and 0.03 both.
    expectNear(pixelAt({-0.4f, -1.0f, 0.0f}), over(blue, background), "the near quad alone");
    expectNear(pixelAt({0.37f, -1.0f, 0.0f}), over(red, background), "the far quad alone");
    // The order shows clearly in red: far first gives 0.05 + 0.5 * (0.45 + 0.092) = 0.32, while
    // creation order would give 0.45 + 0.5 * (0.05 + 0.092) = 0.52.
    expectNear(pixelAt({0.03f, -1.0f, 0.0f}), over(blue, over(red, background)), "the near quad over the far one");
}
