/*
 * Draws columns of ring templates through a recording renderer and checks the batches, instances
 * and colours that reach it. SetUp installs the recorder and NewScene gives an empty scene with a
 * camera; a test then places rings with Column, runs a frame and reads that camera's last draw
 * list through List and SegmentsAt. One test grows the column and expects the batch count to stay
 * put. The other repaints and smashes a ring and follows its segments and shards from frame to
 * frame.
 */
#include "game/RingShard.h"
#include "game/RingSmash.h"
#include "game/RingTemplates.h"

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/MeshRenderer.h"
#include "platform/RecordingRenderer.h"
#include "platform/Renderer.h"
#include "platform/SceneDrawList.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "support/KernelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <variant>
#include <vector>

namespace
{

// The game's ring templates stacked into a column, drawn through the recording renderer.
class RingBatchTest : public KernelFixture
{
protected:
    static constexpr float RING_SPACING = 0.3f;

    void SetUp() override
    {
        KernelFixture::SetUp();
        RegisterRingTemplates();
        auto recording = std::make_unique<Platform::RecordingRenderer>();
        // The renderer slot takes ownership on the move below, so this raw pointer is how the
        // tests still reach the recorder. It must not be used once TearDown has replaced the
        // current renderer.
        m_recording = recording.get();
        Platform::Renderer::SetCurrent(std::move(recording));
        NewScene();
    }

    // An empty scene with its camera.
    void NewScene()
    {
        Platform::Engine::Get().Reset();
        // Drops the lists recorded for the previous scene's camera, so what is read later comes
        // from frames of this scene.
        m_recording->ClearLists();
        m_camera = Platform::SceneObject::CreateWith<Platform::Camera>("Main Camera");
        m_camera->Object()->GetTransform().SetPosition({0.0f, 2.5f, -5.0f});
        // Tilted 25 degrees down from 2.5 up and 5 back, the middle of the view meets the column's
        // axis at about 2.5 - 5 * tan(25) = 0.17, just above the top ring at height 0.
        m_camera->Object()->GetTransform().SetRotation(glm::angleAxis(glm::radians(25.0f), glm::vec3(1, 0, 0)));
    }

    void TearDown() override
    {
        // The fixture's scene is torn down while the recorder is still the current renderer; only
        // then is the recorder given up.
        KernelFixture::TearDown();
        Platform::Renderer::SetCurrent(nullptr);
    }

    // Rings of every hoop size of one group in turn, each turned a little more, and the finish.
    std::vector<Platform::SceneObject*> Column(int rings, int group)
    {
        std::vector<Platform::SceneObject*> column;
        for (int i = 0; i < rings; ++i)
        {
            // The hoop model repeats after MODEL_COUNT rings. Ring 2, for example, lies at -0.6
            // and is turned by 14 degrees, so neighbours differ in both shape and rotation.
            Platform::SceneObject* ring =
                Platform::Templates::Instantiate(RingTemplates::RingPath(group, i % RingTemplates::MODEL_COUNT));
            ring->GetTransform().SetPosition({0.0f, -RING_SPACING * static_cast<float>(i), 0.0f});
            ring->GetTransform().SetRotation(glm::angleAxis(glm::radians(7.0f * i), glm::vec3(0, 1, 0)));
            column.push_back(ring);
        }
        // The finish takes the place after the last ring, at -3.0 for ten rings, and is not part
        // of the returned vector.
        Platform::Templates::Instantiate(RingTemplates::FINISH_RING)
            ->GetTransform()
            .SetPosition({0.0f, -RING_SPACING * static_cast<float>(rings), 0.0f});
        return column;
    }

    const Platform::SceneDrawList& List() const
    {
        const Platform::SceneDrawList* list = m_recording->LastList(*m_camera);
        // A fatal gtest assertion cannot be used in a function that returns a value, so a missing
        // list is recorded as a failure and an empty one is returned for callers to walk.
        EXPECT_NE(list, nullptr);
        static const Platform::SceneDrawList empty;
        return list != nullptr ? *list : empty;
    }

    // Segment instances drawn at a height (the ring there).
    size_t SegmentsAt(float height) const
    {
        size_t count = 0;
        for (size_t i = 0; i < List().Instances().size(); ++i)
        {
            const Platform::MeshBatch* batch = List().BatchOf(i);
            // The inner radius tells ring segments from a slab without a hole, such as the finish
            // disc.
            const bool segment = std::holds_alternative<Platform::SectorSlabShape>(batch->shape) &&
                                 std::get<Platform::SectorSlabShape>(batch->shape).innerRadius > 0.0f;
            // Column 3 of the model matrix holds the position. The tolerance of 1e-4 is far below
            // the spacing of 0.3, so neighbouring rings are not counted, and the conditional
            // applies to the whole && expression.
            count += segment && std::abs(List().Instances()[i].model[3].y - height) < 1e-4f ? 1 : 0;
        }
        return count;
    }

    Platform::RecordingRenderer* m_recording = nullptr;
    Platform::Camera* m_camera = nullptr;
};

} // namespace

TEST_F(RingBatchTest, AColumnTakesOneBatchPerSegmentWhateverItsHeight)
{
    for (const int rings : {10, 40, 200})
    {
        for (int group = 0; group < RingTemplates::GROUP_COUNT; ++group)
        {
            SCOPED_TRACE(testing::Message() << rings << " rings of group " << group);
            NewScene();
            Column(rings, group);
            Frames(1);
            // The game's view shows the top of the column: the rings below it are left out.
            const size_t inView = List().Instances().size();
            EXPECT_LE(m_recording->LastFrameBatches(), static_cast<size_t>(RingTemplates::SEGMENT_COUNT + 1));
            // More than eight and at most forty rings' worth of segments are in view, even when
            // the column has 200 rings.
            EXPECT_GT(inView, static_cast<size_t>(8 * RingTemplates::SEGMENT_COUNT));
            EXPECT_LE(inView, static_cast<size_t>(40 * RingTemplates::SEGMENT_COUNT));

            // From far enough for the whole column: twelve segment shapes and the finish disc,
            // every segment of every ring drawn.
            m_camera->Object()->GetTransform().SetPosition({0.0f, -0.15f * static_cast<float>(rings), -1.0f * static_cast<float>(rings)});
            // The camera now looks straight ahead at the column's middle, since 0.15 per ring is
            // half the spacing. With 200 rings it stands at height -30, 200 units back.
            m_camera->Object()->GetTransform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
            Frames(1);
            EXPECT_EQ(m_recording->LastFrameBatches(), static_cast<size_t>(RingTemplates::SEGMENT_COUNT + 1));
            // Ten rings of twelve segments and the finish make 121 instances, still in thirteen
            // batches.
            EXPECT_EQ(List().Instances().size(), static_cast<size_t>(rings * RingTemplates::SEGMENT_COUNT + 1));
        }
    }
}

TEST_F(RingBatchTest, ARepaintedRingShowsItsColoursAndASmashedOneLeavesTheBatches)
{
    const std::vector<Platform::SceneObject*> column = Column(3, 0);
    Frames(1);
    ASSERT_EQ(SegmentsAt(-RING_SPACING), static_cast<size_t>(RingTemplates::SEGMENT_COUNT));

    // The palette paints the middle ring anew, side and top.
    const glm::vec4 side{0.9f, 0.1f, 0.2f, 1.0f};
    const glm::vec4 top{0.6f, 0.05f, 0.1f, 1.0f};
    Platform::ForEachMeshRenderer(*column[1], [&](Platform::MeshRenderer& renderer) {
        renderer.GetMaterial().SetColor(Platform::Material::COLOR, side);
        renderer.GetMaterial().SetColor(Platform::Material::TOP_COLOR, top);
    });
    Frames(1);
    // Reads the list anew on each call, so it counts what the latest frame drew. Side and top must
    // both match exactly.
    const auto painted = [&] {
        return std::count_if(List().Instances().begin(), List().Instances().end(),
                             [&](const Platform::MeshInstance& instance) {
                                 return instance.color == side && instance.topColor == top;
                             });
    };
    EXPECT_EQ(painted(), RingTemplates::SEGMENT_COUNT);
    EXPECT_EQ(List().Batches().size(), static_cast<size_t>(RingTemplates::SEGMENT_COUNT + 1))
        << "colours travel with the instances: a repaint splits no batch";

    // Smashed: its segments are gone from the next frame, its shards drawn in its colours in
    // one batch.
    RingSmash* smash = column[1]->Children()[0]->GetComponent<RingSmash>();
    ASSERT_NE(smash, nullptr);
    // Smashing through one segment's component takes the whole ring: the count at its height drops
    // to zero below, while the rings above and below keep theirs.
    smash->DoSmash(true);
    Frames(1);
    EXPECT_EQ(SegmentsAt(-RING_SPACING), 0u);
    EXPECT_EQ(SegmentsAt(0.0f), static_cast<size_t>(RingTemplates::SEGMENT_COUNT));
    EXPECT_EQ(SegmentsAt(-2.0f * RING_SPACING), static_cast<size_t>(RingTemplates::SEGMENT_COUNT));
    EXPECT_EQ(painted(), RingTemplates::SHARD_COUNT);
    const auto shards = std::count_if(List().Batches().begin(), List().Batches().end(), [](const Platform::MeshBatch& batch) {
        return std::holds_alternative<Platform::BoxShape>(batch.shape) && batch.count == RingTemplates::SHARD_COUNT;
    });
    EXPECT_EQ(shards, 1);

    // And once the shards destroyed themselves, nothing of the ring is left to draw.
    Platform::Engine::Get().Advance(RingTemplates::SHATTER_LIFETIME + 0.2);
    EXPECT_EQ(painted(), 0);
    // Two rings of twelve segments and the finish remain, 25 instances.
    EXPECT_EQ(List().Instances().size(), static_cast<size_t>(2 * RingTemplates::SEGMENT_COUNT + 1));
}
