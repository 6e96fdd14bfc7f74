/*
 * Checks how scene objects order their children, look up components on ancestors, pass on
 * hierarchy changes and copy whole trees. Two small components serve as probes: one counts the
 * notices that reach it, the other holds a reference whose target shows how cloning treats
 * pointers. The clone test builds a cell with children and settings, instantiates it twice, and
 * changes the reference in between to cover targets inside and outside the tree.
 */
#include "platform/ui/UIFixture.h"

#include "platform/ui/Graphic.h"
#include "platform/ui/Image.h"

using namespace Platform;

namespace
{

class SceneAdditionsTest : public UIFixture
{
};

// Counts the hierarchy notices it gets.
class HierarchyWatcher : public Component
{
public:
    // This class has no Clone override, and the clone test relies on that to see it left out of
    // the copy.
    void OnHierarchyChanged() override { ++changes; }
    int changes = 0;
};

// Points at a graphic somewhere, so a clone can show where its copy points.
class Pointing : public UIBehaviour
{
public:
    Ref<Graphic> target;
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }
    // Remap points the field at the copied graphic if the old target was part of the cloned tree,
    // and leaves it alone otherwise. A reference field not passed to it would keep pointing at the
    // source's object.
    void RemapReferences(const CloneMap& map) override { map.Remap(target); }
};

} // namespace

// Sibling indices order the children (and so the drawing); moving one moves it in the list.
TEST_F(SceneAdditionsTest, SiblingIndexOrdersChildren)
{
    SceneObject* parent = SceneObject::Create("Parent");
    SceneObject* a = SceneObject::Create("A", parent);
    SceneObject* b = SceneObject::Create("B", parent);
    SceneObject* c = SceneObject::Create("C", parent);
    EXPECT_EQ(c->SiblingIndex(), 2);
    // The list goes from a, b, c to c, a, b: the others keep their relative order and shift up to
    // make room.
    c->SetSiblingIndex(0);
    EXPECT_EQ(parent->Children(), (std::vector<SceneObject*>{c, a, b}));
    a->SetAsLastSibling();
    EXPECT_EQ(parent->Children(), (std::vector<SceneObject*>{c, b, a}));
    b->SetSiblingIndex(99);
    // Index 99 becomes 2, the last of three places, leaving c, a, b.
    EXPECT_EQ(b->SiblingIndex(), 2) << "clamped to the list";
    a->SetSiblingIndex(-4);
    // A negative index clamps to 0, so the order ends as a, c, b.
    EXPECT_EQ(parent->Children().front(), a);
    // An object without a parent reads 0 here.
    EXPECT_EQ(parent->SiblingIndex(), 0);
}

// Components are found on ancestors; a new parent tells the subtree.
TEST_F(SceneAdditionsTest, ParentLookupAndHierarchyNotices)
{
    Canvas* canvas = MakeCanvas();
    SceneObject* panel = SceneObject::Create("Panel", canvas->Object());
    SceneObject* leaf = SceneObject::Create("Leaf", panel);
    // Added after the tree is built, so the counter starts at 0 and sees only the changes made
    // below.
    auto* watcher = leaf->AddComponent<HierarchyWatcher>();
    // The canvas is two levels up, so the search goes past the direct parent.
    EXPECT_EQ(leaf->GetComponentInParent<Canvas>(), canvas);
    EXPECT_EQ(SceneObject::Create("Loose")->GetComponentInParent<Canvas>(), nullptr);

    SceneObject* other = SceneObject::Create("Other");
    panel->SetParent(other);
    // The watcher sits on the leaf while the panel is what moved, so the notice travels down the
    // subtree.
    EXPECT_EQ(watcher->changes, 1) << "an ancestor's new parent";
    panel->SetParent(canvas->Object());
    canvas->SetEnabled(false);
    canvas->SetEnabled(true);
    // One for the first move, one for the move back, one for disabling the canvas and one for
    // enabling it: 4.
    EXPECT_EQ(watcher->changes, 4) << "reparented, the canvas disabled and enabled";
}

// A clone copies the tree with its settings, points into itself, and starts its hooks once it
// is whole; components that cannot be copied are left out.
TEST_F(SceneAdditionsTest, CloneOfALiveObjectCopiesTheTree)
{
    Canvas* canvas = MakeCanvas();
    RectTransform* cell = Element("Cell", canvas->Object(), 10, 20, 100, 50);
    cell->Object()->SetTag("CellTag");
    auto* image = With<Image>(cell, glm::vec4(1, 0, 0, 1));
    image->SetFillAmount(0.5f);
    RectTransform* icon = Element("Icon", cell->Object(), 5, 5, 10, 10);
    auto* iconGraphic = With<Graphic>(icon);
    iconGraphic->SetRaycastTarget(false);
    iconGraphic->SetEnabled(false);
    auto* pointer = With<Pointing>(cell);
    // The target is on a child of the cell, so it gets a counterpart in the copy.
    pointer->target = iconGraphic;
    Graphic* outside = With<Graphic>(Element("Outside", canvas->Object(), 0, 0, 1, 1));
    auto* watcher = cell->Object()->AddComponent<HierarchyWatcher>(); // cannot be copied
    (void)watcher;
    SceneObject* hidden = SceneObject::Create("Hidden", cell->Object());
    hidden->SetActive(false);

    SceneObject* copy = SceneObject::Instantiate(*cell->Object(), canvas->Object());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Cell");
    EXPECT_EQ(copy->Tag(), "CellTag");
    EXPECT_EQ(copy->Parent(), canvas->Object());
    // The canvas already holds the cell at 0 and the outside element at 1, so the copy is appended
    // at 2.
    EXPECT_EQ(copy->SiblingIndex(), 2) << "after the cell and the outside element";
    EXPECT_TRUE(copy->ActiveInHierarchy());
    EXPECT_EQ(copy->GetComponent<HierarchyWatcher>(), nullptr);
    auto* copiedImage = copy->GetComponent<Image>();
    ASSERT_NE(copiedImage, nullptr);
    EXPECT_NE(copiedImage, image);
    EXPECT_EQ(copiedImage->Color(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(copiedImage->FillAmount(), 0.5f);
    EXPECT_EQ(copy->GetComponent<RectTransform>()->AnchoredPosition(), glm::vec2(10, 20));
    ASSERT_EQ(copy->Children().size(), 2u);
    // Children keep their order, icon first and hidden second, and the inactive flag is copied
    // with them.
    EXPECT_FALSE(copy->Children()[1]->ActiveSelf());
    auto* copiedIcon = copy->Children()[0]->GetComponent<Graphic>();
    ASSERT_NE(copiedIcon, nullptr);
    EXPECT_FALSE(copiedIcon->Enabled());
    EXPECT_FALSE(copiedIcon->RaycastTarget());
    EXPECT_EQ(copy->GetComponent<Pointing>()->target.Get(), copiedIcon) << "a reference inside the tree follows the copy";
    // Changed after the first copy was made, so only the second one sees a target outside the
    // cloned tree.
    pointer->target = outside;
    SceneObject* second = SceneObject::Instantiate(*cell->Object());
    EXPECT_EQ(second->GetComponent<Pointing>()->target.Get(), outside) << "a reference outside stays";
    // Without a parent argument the copy becomes a root, even though its source sits under the
    // canvas.
    EXPECT_EQ(second->Parent(), nullptr);
    // One frame has to run before the copied component is checked for having started.
    Frames(1);
    EXPECT_TRUE(copiedImage->HasStarted());
}
