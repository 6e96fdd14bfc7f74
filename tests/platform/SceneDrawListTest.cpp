/*
 * Builds small scenes headless and checks the draw list a camera leaves behind: which renderers
 * share a batch, in what order they are drawn, and which are dropped. The fixture installs a
 * recording renderer and a main camera; a test then adds objects, runs a frame and reads the
 * recorded list through the fixture's helpers. The list reflects the last rendered frame, so a
 * change to the scene shows up after another frame has run. Batches are ranges over two parallel
 * arrays, instances and their source renderers, and the helpers rely on that pairing.
 */
#include "platform/SceneDrawList.h"

#include "support/KernelFixture.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/MeshRenderer.h"
#include "platform/RecordingRenderer.h"
#include "platform/Renderer.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// Column hard-codes 30 degrees per segment, so this count has to stay at 12 for a ring to close:
// 12 * 30 = 360.
constexpr int SEGMENTS = 12;
const glm::vec4 BREAKABLE{0.37f, 0.16f, 0.92f, 1.0f};
const glm::vec4 SOLID{1.0f, 0.36f, 0.0f, 1.0f};

// Scales red, green and blue but keeps alpha, so an opaque colour stays opaque: SOLID becomes
// {0.85, 0.306, 0, 1}. Tests compare with exact equality, so expected top colours have to come
// from this same function.
glm::vec4 Darker(const glm::vec4& color)
{
    return {glm::vec3(color) * 0.85f, color.a};
}

// The scene as the window's renderer would draw it, recorded headless.
class SceneDrawListTest : public KernelFixture
{
protected:
    // The recorder has to be current before a test runs its first frame, since List reads what
    // that recorder captured for m_camera.
    void SetUp() override
    {
        KernelFixture::SetUp();
        auto recording = std::make_unique<RecordingRenderer>();
        // Take the raw pointer before the move: afterwards the renderer slot owns the recorder and
        // the local unique_ptr is null.
        m_recording = recording.get();
        Renderer::SetCurrent(std::move(recording));
        m_camera = SceneObject::CreateWith<Camera>("Main Camera");
        m_camera->SetMain(true);
        // From 2.5 up and 5 back, a 25 degree downward pitch meets y = 0 about 5.36 ahead (2.5 /
        // tan 25), at z = 0.36. Objects left at the origin are therefore near the middle of the
        // view.
        m_camera->Object()->GetTransform().SetPosition({0.0f, 2.5f, -5.0f});
        m_camera->Object()->GetTransform().SetRotation(glm::angleAxis(glm::radians(25.0f), glm::vec3(1, 0, 0)));
    }

    // The base fixture is torn down while the recorder is still current; the recorder is given up
    // last. m_recording does not own it and must not be used after that.
    void TearDown() override
    {
        KernelFixture::TearDown();
        Renderer::SetCurrent(nullptr);
    }

    // Sets the main colour and leaves the top colour alone; Column sets that one separately. The
    // returned pointer does not own the component, which belongs to its scene object.
    static MeshRenderer* Add(const std::string& name, const MeshShape& shape, const glm::vec4& color,
                             SceneObject* parent = nullptr)
    {
        MeshRenderer* renderer = SceneObject::Create(name, parent)->AddComponent<MeshRenderer>(shape);
        renderer->GetMaterial().SetColor(color);
        return renderer;
    }

    // A column of rings as the game stacks them: twelve segments each, every ring turned.
    std::vector<std::vector<MeshRenderer*>> Column(int rings)
    {
        std::vector<std::vector<MeshRenderer*>> column;
        for (int ring = 0; ring < rings; ++ring)
        {
            SceneObject* object = SceneObject::Create("Ring " + std::to_string(ring));
            // Rings hang below the origin: ring 0 at y = -0.3, ring 39 at y = -12.
            object->GetTransform().SetLocalPosition({0.0f, -0.3f * static_cast<float>(ring + 1), 0.0f});
            // Ring 2 is turned by 18 degrees. The turn sits on the ring object, so equal segments
            // of different rings keep an identical shape and differ in placement alone.
            object->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(9.0f * ring), glm::vec3(0, 1, 0)));
            column.emplace_back();
            for (int segment = 0; segment < SEGMENTS; ++segment)
            {
                // Segment 0 spans 0 to 30 degrees and segment 11 spans 330 to 360. The angles are
                // part of the shape, which makes twelve different shapes per ring.
                const float start = 30.0f * static_cast<float>(segment);
                MeshRenderer* renderer = Add("Segment", SectorSlabShape{0.35f, 1.2f, start, start + 30.0f, -0.08f, 0.08f},
                                             segment < 10 ? BREAKABLE : SOLID, object);
                renderer->GetMaterial().SetColor(Material::TOP_COLOR, Darker(renderer->GetMaterial().Color()));
                // Results are indexed as column[ring][segment], so fixing the second index picks
                // one shape across the rings.
                column.back().push_back(renderer);
            }
        }
        return column;
    }

    // EXPECT is used because a fatal ASSERT cannot appear in a function that returns a value. With
    // no recorded list the static empty one is returned, so the caller gets failed expectations
    // instead of a null dereference.
    const SceneDrawList& List() const
    {
        const SceneDrawList* list = m_recording->LastList(*m_camera);
        EXPECT_NE(list, nullptr) << "the camera did not render";
        static const SceneDrawList empty;
        return list != nullptr ? *list : empty;
    }

    // The batch drawing a renderer, or null.
    const MeshBatch* BatchHolding(const MeshRenderer& renderer) const
    {
        // Find returns a pointer into the Instances array, so subtracting the array's start gives
        // the index BatchOf needs: a pointer to the third instance gives 2. Both must come from
        // the same recorded list.
        const MeshInstance* instance = List().Find(renderer);
        return instance != nullptr ? List().BatchOf(static_cast<size_t>(instance - List().Instances().data())) : nullptr;
    }

    // The renderers of one batch, in the order it draws them.
    std::vector<const MeshRenderer*> Drawn(const MeshBatch& batch) const
    {
        // A batch covers the half-open range from first to first + count: first 2 and count 3
        // select sources 2, 3 and 4.
        const auto& sources = List().Sources();
        return {sources.begin() + batch.first, sources.begin() + batch.first + batch.count};
    }

    RecordingRenderer* m_recording = nullptr;
    Camera* m_camera = nullptr;
};

} // namespace

// Forty rings of twelve segments plus the ball make 481 instances in 13 batches. The batch count
// follows the number of distinct shapes, not the number of objects; the differing colours and
// turns do not split a batch.
TEST_F(SceneDrawListTest, AColumnOfRingsTakesOneBatchPerSegmentShape)
{
    const auto column = Column(40);
    // Far enough to see the whole column.
    m_camera->Object()->GetTransform().SetPosition({0.0f, -6.0f, -40.0f});
    // The identity rotation looks along +Z, and a height of -6 is close to the middle of a column
    // running from -0.3 to -12. Culling a ring would break the instance count below.
    m_camera->Object()->GetTransform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    MeshRenderer* ball = Add("Ball", SphereShape{0.2f}, {1.0f, 0.2f, 0.6f, 1.0f});
    ball->Object()->GetTransform().SetPosition({0.0f, 0.3f, -0.8f});
    Frames(1);

    const SceneDrawList& list = List();
    ASSERT_EQ(list.Batches().size(), static_cast<size_t>(SEGMENTS + 1));
    EXPECT_EQ(m_recording->LastFrameBatches(), static_cast<size_t>(SEGMENTS + 1));
    EXPECT_EQ(list.Instances().size(), 40u * SEGMENTS + 1);
    // Each segment shape's batch draws that segment of every ring; the ball has its own.
    for (int segment = 0; segment < SEGMENTS; ++segment)
    {
        const MeshBatch* batch = BatchHolding(*column[0][static_cast<size_t>(segment)]);
        ASSERT_NE(batch, nullptr);
        EXPECT_FALSE(batch->blended);
        EXPECT_FALSE(batch->mirrored);
        std::vector<const MeshRenderer*> expected;
        for (const auto& ring : column)
        {
            expected.push_back(ring[static_cast<size_t>(segment)]);
        }
        std::vector<const MeshRenderer*> drawn = Drawn(*batch);
        // Sorting both sides by pointer compares membership alone. The drawing order depends on
        // distance and is checked in a test of its own.
        std::sort(expected.begin(), expected.end());
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, expected) << "segment " << segment;
    }
    ASSERT_NE(BatchHolding(*ball), nullptr);
    EXPECT_EQ(Drawn(*BatchHolding(*ball)), std::vector<const MeshRenderer*>{ball});

    // Each instance carries its own object's placement and colours.
    for (size_t i = 0; i < list.Instances().size(); ++i)
    {
        // Sources and Instances share an index: entry i of one describes entry i of the other.
        const MeshRenderer& source = *list.Sources()[i];
        const MeshInstance& instance = list.Instances()[i];
        EXPECT_EQ(instance.model, source.Placement());
        EXPECT_EQ(instance.color, source.GetMaterial().Color());
        EXPECT_EQ(instance.topColor, source.GetMaterial().TopColor());
        const glm::mat3 linear(instance.model);
        // The inverse transpose of the linear part keeps normals perpendicular to the surface
        // under uneven scaling. The comparison is exact, so the list has to compute it with the
        // same operations.
        EXPECT_EQ(instance.normalMatrix, glm::transpose(glm::inverse(linear)));
    }
}

TEST_F(SceneDrawListTest, TheNextFrameShowsWhatChangedInTheScene)
{
    const auto column = Column(3);
    MeshRenderer* recoloured = column[1][4];
    MeshRenderer* broken = column[0][2];
    // This is the ring object, not the segment. Turning it moves its children without touching
    // their own transforms, which checks that placements are taken in world space.
    SceneObject* turning = column[2][0]->Object()->Parent();
    Frames(1);
    ASSERT_NE(List().Find(*broken), nullptr);
    // A copy, because the next frame may replace the recorded instances; it is compared with the
    // new model further down.
    const glm::mat4 before = List().Find(*column[2][0])->model;

    const glm::vec4 red{0.9f, 0.1f, 0.1f, 1.0f};
    recoloured->GetMaterial().SetColor(red);
    Engine::Get().Destroy(broken->Object());
    column[0][3]->SetEnabled(false);
    column[0][5]->Object()->SetActive(false);
    turning->GetTransform().SetLocalRotation(glm::angleAxis(glm::radians(50.0f), glm::vec3(0, 1, 0)));
    Frames(1);

    const SceneDrawList& list = List();
    // The destroyed, disabled and inactive segments are three different ones of ring 0, so 36 - 3
    // = 33 instances remain.
    EXPECT_EQ(list.Instances().size(), 3u * SEGMENTS - 3);
    EXPECT_EQ(list.Find(*broken), nullptr) << "a broken segment leaves its batch";
    EXPECT_EQ(list.Find(*column[0][3]), nullptr) << "a disabled renderer is not drawn";
    EXPECT_EQ(list.Find(*column[0][5]), nullptr) << "a renderer on an inactive object is not drawn";
    // Segment 2 of ring 0 was destroyed, so the batch for that shape should hold just the ones of
    // rings 1 and 2.
    const MeshBatch* batch = list.BatchOf(static_cast<size_t>(list.Find(*column[1][2]) - list.Instances().data()));
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(Drawn(*batch), (std::vector<const MeshRenderer*>{column[1][2], column[2][2]}));

    ASSERT_NE(list.Find(*recoloured), nullptr);
    EXPECT_EQ(list.Find(*recoloured)->color, red);
    EXPECT_EQ(list.Find(*recoloured)->topColor, Darker(BREAKABLE)) << "only the colour set changes";
    // column[2][4] has the same segment shape as the recoloured one. Colour is carried per
    // instance, so a change to one must not leak into the other.
    EXPECT_EQ(list.Find(*column[2][4])->color, BREAKABLE) << "its neighbours in the batch keep theirs";
    EXPECT_NE(list.Find(*column[2][0])->model, before);
    EXPECT_EQ(list.Find(*column[2][0])->model, column[2][0]->Placement());

    // Back in the next frame once enabled again.
    column[0][3]->SetEnabled(true);
    Frames(1);
    EXPECT_NE(List().Find(*column[0][3]), nullptr);
}

// Depth here is z + 10. Grouping by shape comes before a strict front-to-back order: a batch is
// placed by its nearest member, and its farther members are drawn with it even when another batch
// has something nearer.
TEST_F(SceneDrawListTest, OpaqueBatchesAndTheirObjectsGoNearestFirst)
{
    // Looking down +Z from z = -10: the view depth is the distance along Z.
    m_camera->Object()->GetTransform().SetPosition({0.0f, 0.0f, -10.0f});
    m_camera->Object()->GetTransform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    struct Placed
    {
        const char* name;
        MeshShape shape;
        float z;
        bool mirrored;
    };
    // In creation order; each mesh's centre is its object's origin.
    const std::vector<Placed> placed = {
        {"far sphere", SphereShape{0.2f}, 4.0f, false},    {"near sphere", SphereShape{0.2f}, 0.0f, false},
        {"cylinder", CylinderShape{}, 6.0f, false},        {"middle sphere", SphereShape{0.2f}, 2.0f, false},
        {"mirrored box", BoxShape{}, 1.0f, true},          {"far box", BoxShape{}, 3.0f, false},
        {"nearest box", BoxShape{}, -2.0f, false},         {"tied box", BoxShape{}, 3.0f, false},
    };
    std::map<std::string, const MeshRenderer*> made;
    for (const Placed& item : placed)
    {
        MeshRenderer* renderer = Add(item.name, item.shape, SOLID);
        renderer->SetScaling(MeshRenderer::Scaling::PerAxis);
        // The sideways spread, from x = -1.0 for the first item to 1.1 for the eighth, leaves the
        // depth along Z unchanged. The far box and the tied box both lie at depth 13 although
        // their x differs.
        renderer->Object()->GetTransform().SetPosition({0.3f * static_cast<float>(made.size()) - 1.0f, 0.0f, item.z});
        // A scale of -1 on one axis gives the placement a negative determinant, which makes it
        // mirrored.
        renderer->Object()->GetTransform().SetLocalScale({item.mirrored ? -1.0f : 1.0f, 1.0f, 1.0f});
        // Names have to be unique: they key this map, and its size sets the next x position.
        made[item.name] = renderer;
    }
    Frames(1);

    // Batches by their nearest object; within one, nearest first, ties in creation order.
    const std::vector<std::vector<std::string>> expected = {
        {"nearest box", "far box", "tied box"},
        {"near sphere", "middle sphere", "far sphere"},
        {"mirrored box"},
        {"cylinder"},
    };
    const auto& batches = List().Batches();
    ASSERT_EQ(batches.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        std::vector<const MeshRenderer*> want;
        for (const std::string& name : expected[i])
        {
            want.push_back(made.at(name));
        }
        EXPECT_EQ(Drawn(batches[i]), want) << "batch " << i << " should start with the " << expected[i][0];
    }

    // Into a target without a depth buffer the creation order stays.
    m_camera->SetTargetTexture(std::make_shared<RenderTexture>(32, 32, 0));
    Frames(1);
    // The size check also shows that nothing was culled, so the names can be compared index by
    // index with the creation list.
    ASSERT_EQ(List().Sources().size(), placed.size());
    for (size_t i = 0; i < List().Sources().size(); ++i)
    {
        EXPECT_EQ(List().Sources()[i]->Object()->Name(), placed[i].name);
    }
}

// Blended surfaces must be drawn back to front, so a batch may join only objects that are already
// adjacent in that order. Sorting order outranks distance.
TEST_F(SceneDrawListTest, TransparentObjectsKeepTheirOrderAndShareOnlyNeighbouringBatches)
{
    MeshRenderer* solid = Add("Solid", BoxShape{}, SOLID);
    const glm::vec4 glass{1.0f, 1.0f, 1.0f, 0.5f};
    // Quads along the view: three far ones of one size, a near one of another, a nearer one of
    // the first, and one of the first drawn last by its sorting order although it is the
    // farthest: it joins the nearest one, drawn just before it.
    struct Quad
    {
        float z;
        float size;
        int order;
    };
    const std::vector<Quad> quads = {{4.0f, 0.4f, 0}, {3.0f, 0.4f, 0}, {3.5f, 0.4f, 0},
                                     {1.0f, 0.6f, 0}, {0.0f, 0.4f, 0}, {6.0f, 0.4f, 1}};
    std::vector<MeshRenderer*> made;
    for (const Quad& quad : quads)
    {
        // The size goes into the shape rather than a scale, so 0.4 and 0.6 are different shapes
        // and cannot share a batch.
        MeshRenderer* renderer = Add("Quad", QuadShape{{quad.size, quad.size}}, glass);
        renderer->Object()->GetTransform().SetPosition({0.0f, 0.0f, quad.z});
        renderer->SetSortingOrder(quad.order);
        made.push_back(renderer);
    }
    Frames(1);

    const auto& batches = List().Batches();
    ASSERT_EQ(batches.size(), 4u);
    EXPECT_FALSE(batches[0].blended);
    EXPECT_EQ(Drawn(batches[0]), std::vector<const MeshRenderer*>{solid});
    // By z the first group runs 4.0, 3.5, 3.0. The 0.6 quad at z = 1 then separates it from the
    // last two, although those have the same shape; merging across it would blend them in the
    // wrong order.
    const std::vector<std::vector<const MeshRenderer*>> expected = {
        {made[0], made[2], made[1]}, {made[3]}, {made[4], made[5]}};
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE(batches[i + 1].blended);
        EXPECT_EQ(Drawn(batches[i + 1]), expected[i]) << "transparent batch " << i;
    }
}

TEST_F(SceneDrawListTest, WithoutDepthTestingTheCreationOrderIsKept)
{
    // Into a target without a depth buffer the last object drawn covers the others: only
    // neighbours of one shape share a batch.
    m_camera->SetTargetTexture(std::make_shared<RenderTexture>(32, 32, 0));
    MeshRenderer* a = Add("A", SphereShape{0.2f}, SOLID);
    MeshRenderer* b = Add("B", SphereShape{0.2f}, SOLID);
    MeshRenderer* c = Add("C", BoxShape{}, SOLID);
    MeshRenderer* d = Add("D", SphereShape{0.2f}, SOLID);
    Frames(1);
    const auto& batches = List().Batches();
    // The four objects share one position. Joining D to the batch of A and B would draw it before
    // C and leave C on top, so the spheres need two batches.
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_EQ(Drawn(batches[0]), (std::vector<const MeshRenderer*>{a, b}));
    EXPECT_EQ(Drawn(batches[1]), std::vector<const MeshRenderer*>{c});
    EXPECT_EQ(Drawn(batches[2]), std::vector<const MeshRenderer*>{d});
}

TEST_F(SceneDrawListTest, WhatCannotShowIsLeftOutAndMirrorsBatchApart)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MeshRenderer* plain = Add("Plain", BoxShape{}, SOLID);
    MeshRenderer* mirrored = Add("Mirrored", BoxShape{}, SOLID);
    mirrored->SetScaling(MeshRenderer::Scaling::PerAxis);
    mirrored->Object()->GetTransform().SetLocalScale({-1.0f, 1.0f, 1.0f});
    MeshRenderer* flat = Add("Flat", BoxShape{}, SOLID);
    // A zero scale on Y flattens the box and makes its matrix singular, so no inverse exists for
    // its normals.
    flat->Object()->GetTransform().SetLocalScale({1.0f, 0.0f, 1.0f});
    // Comparisons with NaN are false, so a NaN position or size could neither be sorted by depth
    // nor culled by ordinary tests.
    Add("Nowhere", BoxShape{}, SOLID)->Object()->GetTransform().SetLocalPosition({nan, 0.0f, 0.0f});
    Add("Made of NaN", SphereShape{nan}, SOLID);
    // Start and end angle are both 30 degrees, so the slab has no width.
    Add("No volume", SectorSlabShape{0.35f, 1.2f, 30.0f, 30.0f, -0.08f, 0.08f}, SOLID);
    // Same shape as Plain but created after the dropped objects: it must still join Plain's batch.
    MeshRenderer* again = Add("Again", BoxShape{}, SOLID);
    // Out of view: behind the camera, beyond its far plane, far to one side; a box whose
    // corner alone reaches into the view stays.
    const glm::vec3 eye = m_camera->Object()->GetTransform().Position();
    const glm::vec3 ahead = m_camera->Object()->GetTransform().Rotation() * glm::vec3(0.0f, 0.0f, 1.0f);
    Add("Behind", BoxShape{}, SOLID)->Object()->GetTransform().SetPosition(eye - 3.0f * ahead);
    Add("Beyond", BoxShape{}, SOLID)->Object()->GetTransform().SetPosition(eye + (m_camera->FarClipPlane() + 2.0f) * ahead);
    // At 5 ahead, 40 to the side would need a half angle of about 83 degrees to be seen.
    Add("Aside", BoxShape{}, SOLID)->Object()->GetTransform().SetPosition(eye + 5.0f * ahead + glm::vec3(40.0f, 0.0f, 0.0f));
    // The explicit dimensions make this a different shape from BoxShape{}, hence the third batch
    // expected below.
    MeshRenderer* edge = Add("Edge", BoxShape{{1.0f, 1.0f, 1.0f}}, SOLID);
    const glm::vec3 down = m_camera->Object()->GetTransform().Rotation() * glm::vec3(0.0f, -1.0f, 0.0f);
    // Half the view's height at distance 5, plus 0.9. With a 60 degree field of view that is 2.89
    // + 0.9 = 3.79, so the centre is out of view and a test of the centre alone would wrongly drop
    // the box.
    const float belowTheView = 5.0f * std::tan(glm::radians(0.5f * m_camera->FieldOfView())) + 0.9f;
    edge->Object()->GetTransform().SetPosition(eye + 5.0f * ahead + belowTheView * down);
    Frames(1);

    ASSERT_EQ(List().Batches().size(), 3u);
    for (const MeshRenderer* drawn : {plain, mirrored, edge})
    {
        ASSERT_NE(BatchHolding(*drawn), nullptr) << drawn->Object()->Name();
    }
    EXPECT_FALSE(BatchHolding(*plain)->mirrored);
    EXPECT_EQ(Drawn(*BatchHolding(*plain)), (std::vector<const MeshRenderer*>{plain, again}));
    EXPECT_EQ(Drawn(*BatchHolding(*edge)), std::vector<const MeshRenderer*>{edge});
    EXPECT_TRUE(BatchHolding(*mirrored)->mirrored) << "a mirrored placement turns the winding: it is culled the other way";
    EXPECT_EQ(Drawn(*BatchHolding(*mirrored)), std::vector<const MeshRenderer*>{mirrored});
    EXPECT_EQ(List().Find(*flat), nullptr);
}
