/*
 * Builds bundles in memory with the writer, decodes them, and checks both what a good one yields
 * and why a bad one is refused. The good bundle is followed through its life: decoded, its object
 * built as a template, copied into the scene, then unloaded while the copy still shows its
 * picture. The refusal table spoils one thing per case and compares part of the error text.
 * Unloading, destruction and scene changes are followed by a frame before their effect is checked,
 * so work left to the frame is done by then.
 */
#include "platform/AssetBundle.h"
#include "platform/AssetBundleWriter.h"

#include "support/KernelFixture.h"

#include "platform/Engine.h"
#include "platform/GZip.h"
#include "platform/ImageEncoding.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/ui/Button.h"
#include "platform/ui/ButtonId.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

std::shared_ptr<Texture2D> Picture(int width, int height, Color32 colour)
{
    auto texture = std::make_shared<Texture2D>(width, height);
    texture->Fill(colour);
    return texture;
}

// Returns the encoded bytes as a string, the form AddImageFile takes, so a case can cut them with
// substr.
std::string Png(int width, int height, Color32 colour = {200, 40, 40, 255})
{
    const std::vector<uint8_t> bytes = ImageEncoding::EncodePng(*Picture(width, height, colour));
    return std::string(bytes.begin(), bytes.end());
}

// A postcard-like object: a background picture, a title by key, a body text and two buttons.
const char* const CARD = R"({"kind": "image", "name": "Card", "image": "background", "size": [600, 800],
  "tag": {"component": "Postcard", "asset_type": "DEFAULT"},
  "children": [
    {"kind": "text", "name": "Title", "text_key": "Postcard.Title", "position": [0, 300], "size": [500, 80],
     "font_size": 40, "alignment": "upper_center", "color": [0, 0, 0, 1]},
    {"kind": "text", "name": "Body", "text": "Have a look", "size": [500, 200]},
    {"kind": "button", "name": "Continue", "id": "CONTINUE", "image": "button", "position": [0, -300], "size": [200, 80],
     "children": [{"kind": "text", "name": "Label", "text": "OK"}]},
    {"kind": "button", "name": "Shop", "id": "OPEN_SHOP", "anchor_min": [1, 0], "anchor_max": [1, 0], "pivot": [1, 0]}
  ]})";

// The good bundle the tests start from. AssetNames gives the names back in the order they are
// added here, and the pixel and asset limits of the refusal test are worked out from these three
// assets, so adding or resizing one means adjusting those numbers too.
AssetBundleWriter CardWriter()
{
    AssetBundleWriter writer;
    writer.SetMain("Main");
    // 48 pixels here and 2 in the button make 50, one above the budget of 49 set in the refusal
    // test.
    writer.AddImage("background", *Picture(6, 8, {10, 20, 30, 255}));
    writer.AddImage("button", *Picture(2, 1, {0, 200, 0, 255}));
    writer.AddObject("Main", CARD);
    return writer;
}

// Hears the ids of the buttons below it.
class IdRecorder : public Component, public ButtonIdHandler
{
public:
    void OnButtonId(const std::string& id) override { ids.push_back(id); }
    std::vector<std::string> ids;
};

class AssetBundleTest : public KernelFixture
{
};

} // namespace

// A bundle lists its assets in order, hands out its images and builds its object described
// by nodes into toolkit objects, as an inactive template kept across scene changes.
TEST_F(AssetBundleTest, DecodesImagesAndBuildsTheObjectAsATemplate)
{
    // The result converts to true when decoding worked and holds the reason in error when it did
    // not. The assertion ends the test before the bundle pointer is followed.
    AssetBundle::DecodeResult decoded = AssetBundle::Decode(CardWriter().File());
    ASSERT_TRUE(decoded) << decoded.error;
    AssetBundle& bundle = *decoded.bundle;
    EXPECT_EQ(bundle.AssetNames(), (std::vector<std::string>{"background", "button", "Main"}));
    EXPECT_EQ(bundle.MainAssetName(), "Main");
    EXPECT_EQ(bundle.KindOf("background"), AssetBundle::AssetKind::Image);
    EXPECT_EQ(bundle.KindOf("Main"), AssetBundle::AssetKind::Object);
    EXPECT_FALSE(bundle.KindOf("missing").has_value());
    ASSERT_NE(bundle.Image("background"), nullptr);
    EXPECT_EQ(bundle.Image("background")->Width(), 6);
    EXPECT_EQ(bundle.Image("background")->GetPixel(3, 4), (Color32{10, 20, 30, 255}));

    std::vector<std::string> askedKeys;
    std::vector<std::string> tags;
    AssetBundleLoadSettings settings;
    // The answer is a text that CARD does not contain, so a title reading Hello can only have come
    // through this call.
    settings.lookupText = [&](const std::string& key) {
        askedKeys.push_back(key);
        return std::string("Hello");
    };
    settings.attachTag = [&](SceneObject& root, const UINodeDescription::Tag& tag) {
        tags.push_back(root.Name() + ":" + tag.component + ":" + tag.assetType);
    };
    AssetBundle::Asset main = bundle.LoadAsset("", settings);
    ASSERT_TRUE(main.IsObject());
    EXPECT_EQ(main.name, "Main");
    SceneObject& card = *main.object;
    EXPECT_FALSE(card.ActiveSelf()) << "a template waits to be copied";
    EXPECT_TRUE(card.IsPersistent());
    EXPECT_EQ(tags, (std::vector<std::string>{"Card:Postcard:DEFAULT"}));
    // Title is the one node with a text_key. Body and Label carry their text literally, so no key
    // is asked for them.
    EXPECT_EQ(askedKeys, (std::vector<std::string>{"Postcard.Title"}));
    // Comparing addresses shows that the second load returns the same template; the tag count
    // staying at 1 shows that the tag callback did not run again.
    EXPECT_EQ(bundle.LoadAsset("Main", settings).object, &card) << "built once";
    EXPECT_EQ(tags.size(), 1u);

    Image* background = card.GetComponent<Image>();
    ASSERT_NE(background, nullptr);
    // Sprite and bundle hold the same texture object, not two pictures with equal pixels. The next
    // test depends on this sharing when it watches the picture's lifetime.
    EXPECT_EQ(background->GetSprite()->texture, bundle.Image("background"));
    EXPECT_EQ(card.GetComponent<RectTransform>()->SizeDelta(), glm::vec2(600, 800));
    ASSERT_EQ(card.Children().size(), 4u);
    Text* title = card.FindChild("Title")->GetComponent<Text>();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetText(), "Hello");
    EXPECT_EQ(title->FontSize(), 40);
    EXPECT_EQ(title->Alignment(), TextAnchor::UpperCenter);
    EXPECT_EQ(title->Color(), glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(card.FindChild("Body")->GetComponent<Text>()->GetText(), "Have a look");
    SceneObject* shop = card.FindChild("Shop");
    EXPECT_NE(shop->GetComponent<Button>(), nullptr);
    EXPECT_EQ(shop->GetComponent<ButtonId>()->Id(), "OPEN_SHOP");
    EXPECT_EQ(shop->GetComponent<Image>()->GetSprite(), nullptr) << "a button without a picture is a plain rectangle";
    EXPECT_EQ(shop->GetComponent<RectTransform>()->Pivot(), glm::vec2(1, 0));
    EXPECT_EQ(card.FindChild("Continue")->FindChild("Label")->GetComponent<Text>()->GetText(), "OK");

    // The texture of an image asset, and nothing for what is not there.
    EXPECT_EQ(bundle.LoadAsset("button").texture, bundle.Image("button"));
    EXPECT_FALSE(bundle.LoadAsset("missing"));
    // The frame after the scene change lets pending destruction happen, so a template that went
    // with the old scene would be noticed.
    Engine::Get().ChangeScene();
    Frames(1);
    EXPECT_FALSE(card.IsDestroyed()) << "the template outlives a scene change";
}

// A copy of the template reports its buttons' ids to the handler above them; unloading the
// bundle destroys the template but not the copy, whose pictures stay alive until it goes.
TEST_F(AssetBundleTest, CopiesKeepWorkingAndKeepTheirPicturesAfterUnload)
{
    AssetBundle::DecodeResult decoded = AssetBundle::Decode(CardWriter().File());
    ASSERT_TRUE(decoded) << decoded.error;
    std::shared_ptr<AssetBundle> bundle = decoded.bundle;
    SceneObject* card = bundle->LoadAsset("Main").object;
    ASSERT_NE(card, nullptr);

    SceneObject* holder = SceneObject::Create("Holder");
    auto* recorder = holder->AddComponent<IdRecorder>();
    // The copy goes below the holder because a button's id travels up to a handler above it, and
    // the recorder sits on the holder itself.
    SceneObject* copy = SceneObject::Instantiate(*card, holder);
    copy->SetActive(true);
    copy->FindChild("Continue")->GetComponent<Button>()->Press();
    copy->FindChild("Shop")->GetComponent<Button>()->Press();
    EXPECT_EQ(recorder->ids, (std::vector<std::string>{"CONTINUE", "OPEN_SHOP"}));

    // Weak pointers observe without owning, so they show when the bundle and the copy have let go.
    // The raw card pointer must not be used once the template is gone.
    std::weak_ptr<Texture2D> picture = bundle->Image("background");
    std::weak_ptr<SceneObject> template_ = card->weak_from_this();
    bundle->Unload();
    Frames(1);
    EXPECT_TRUE(bundle->IsUnloaded());
    EXPECT_TRUE(template_.expired()) << "the template is destroyed with the bundle";
    EXPECT_TRUE(bundle->LoadedObjects().empty());
    EXPECT_FALSE(bundle->LoadAsset("Main")) << "nothing more comes out of an unloaded bundle";
    EXPECT_EQ(bundle->Image("background"), nullptr);
    ASSERT_FALSE(picture.expired()) << "the copy still shows the picture";
    EXPECT_EQ(copy->GetComponent<Image>()->GetSprite()->texture->GetPixel(0, 0), (Color32{10, 20, 30, 255}));

    // With the bundle unloaded, the copy is the last owner. If the weak pointer did not expire
    // after this, something else would still be holding the texture.
    SceneObject::Destroy(copy);
    Frames(1);
    EXPECT_TRUE(picture.expired()) << "the last user gone, the picture goes";
}

// Every damaged, oversized or disallowed file is refused whole, with a reason.
TEST_F(AssetBundleTest, RefusesDamagedOversizedAndDisallowedFiles)
{
    const std::string good = CardWriter().File();
    // Wraps the given root in a bundle that is otherwise valid, so whatever the decoder objects to
    // lies in the root.
    const auto withObject = [](const std::string& root) {
        AssetBundleWriter writer;
        writer.AddImage("background", *Picture(2, 2, {1, 2, 3, 255}));
        writer.AddObject("Main", root);
        return writer.File();
    };
    // Stores the bytes as they are, which lets a JPEG or a truncated PNG travel as far as the
    // decoder's image check.
    const auto withImage = [](const std::string& fileBytes) {
        AssetBundleWriter writer;
        writer.AddImageFile("picture", fileBytes);
        return writer.File();
    };
    // Packs arbitrary text as a bundle file, so these cases get past the gzip check and fail on
    // their content.
    const auto document = [](const std::string& json) { return AssetBundle::EncodeFile(json); };
    // One node wrapped 30 times gives 31 nested nodes. Each wrap adds two JSON levels, the object
    // and its children list, so the JSON reader gives up first and the expected reason is "no JSON
    // object" rather than a node depth.
    std::string deep = R"({"kind": "image"})";
    for (int i = 0; i < 30; ++i)
    {
        deep = R"({"kind": "image", "children": [)" + deep + "]}";
    }
    // 5000 children and the root make 5001 nodes, past the limit of 4096, while the nesting stays
    // shallow. The comma goes before each child but the first.
    std::string wide = R"({"kind": "image", "children": [)";
    for (int i = 0; i < 5000; ++i)
    {
        wide += std::string(i == 0 ? "" : ",") + R"({"kind": "image"})";
    }
    wide += "]}";
    const std::vector<uint8_t> jpeg = ImageEncoding::EncodeJpeg(*Picture(4, 4, {9, 9, 9, 255}));

    struct Case
    {
        std::string name;
        std::string file;
        std::string reason; // a part of the error
        AssetBundleLimits limits = {};
    };
    AssetBundleLimits smallFile;
    // One byte less than the good file, the largest limit that must still refuse it.
    smallFile.maxCompressedBytes = good.size() - 1;
    AssetBundleLimits smallContent;
    smallContent.maxInflatedBytes = 100;
    AssetBundleLimits fewPixels;
    // 49 pixels: the background's 48 fit, and the button's 2 bring the sum to 50. The refusal
    // therefore depends on adding the pictures up, not on judging them one by one.
    fewPixels.maxTotalPixels = 6 * 8 + 1;
    AssetBundleLimits fewAssets;
    fewAssets.maxAssets = 2;
    // The reasons tell the check that must fire from its neighbours. Taking off the last byte
    // damages the gzip trailer and leaves the compressed data whole. The PNG cut to 40 bytes still
    // has its 8-byte signature and 25-byte header chunk, so it passes as a PNG and fails in
    // decoding, whereas the JPEG is turned away as no PNG. The pictures of 4097 by 1 and 1 by 4097
    // are one pixel too long but small in area, so it is the side limit that refuses them.
    const std::vector<Case> cases = {
        {"cut short", good.substr(0, good.size() / 2), "gzip"},
        {"last byte missing", good.substr(0, good.size() - 1), "gzip"},
        {"not gzip", "{\"format\": \"zorblit-bundle\"}", "gzip"},
        {"bytes after the member", good + "x", "gzip"},
        {"file over the limit", good, "more than", smallFile},
        {"content over the limit", good, "inflates to more than 100", smallContent},
        {"no JSON", document("not json"), "no JSON object"},
        {"JSON array", document("[]"), "no JSON object"},
        {"other format", document(R"({"format": "other", "version": 1, "assets": []})"), "no zorblit-bundle"},
        {"other version", document(R"({"format": "zorblit-bundle", "version": 2, "assets": []})"), "version"},
        {"unknown top member", document(R"({"format": "zorblit-bundle", "version": 1, "assets": [], "code": "x"})"),
         "unknown member \"code\""},
        {"no asset list", document(R"({"format": "zorblit-bundle", "version": 1})"), "no list of assets"},
        {"asset without name", document(R"({"format": "zorblit-bundle", "version": 1, "assets": [{"kind": "image"}]})"),
         "no name"},
        {"unknown asset kind",
         document(R"({"format": "zorblit-bundle", "version": 1, "assets": [{"name": "s", "kind": "script", "code": "x"}]})"),
         "no known kind"},
        {"unknown asset member",
         document(R"({"format": "zorblit-bundle", "version": 1, "assets": [{"name": "s", "kind": "object", "root": {"kind": "image"}, "run": 1}]})"),
         "unknown member \"run\""},
        {"two assets of a name",
         document(R"({"format": "zorblit-bundle", "version": 1, "assets": [{"name": "a", "kind": "object", "root": {"kind": "image"}}, {"name": "a", "kind": "object", "root": {"kind": "image"}}]})"),
         "two assets"},
        {"main asset missing",
         document(R"({"format": "zorblit-bundle", "version": 1, "main": "Main", "assets": [{"name": "a", "kind": "object", "root": {"kind": "image"}}]})"),
         "main asset"},
        {"too many assets", good, "more than 2 assets", fewAssets},
        {"image not Base64", document(R"({"format": "zorblit-bundle", "version": 1, "assets": [{"name": "p", "kind": "image", "png": "@@@@"}]})"),
         "no PNG"},
        {"image a JPEG", withImage(std::string(jpeg.begin(), jpeg.end())), "no PNG"},
        {"image cut short", withImage(Png(4, 4).substr(0, 40)), "does not decode"},
        {"image wider than 4096", withImage(Png(4097, 1)), "does not decode"},
        {"image higher than 4096", withImage(Png(1, 4097)), "does not decode"},
        {"images over the pixel budget", good, "pixels together", fewPixels},
        {"unknown node kind", withObject(R"({"kind": "script"})"), "unknown node kind \"script\""},
        {"node without kind", withObject(R"({"name": "x"})"), "no kind"},
        {"unknown node member", withObject(R"({"kind": "image", "onclick": "x"})"), "unknown member \"onclick\""},
        {"member of another kind", withObject(R"({"kind": "image", "font_size": 3})"), "unknown member \"font_size\""},
        {"member twice", withObject(R"({"kind": "image", "name": "a", "name": "b"})"), "twice"},
        {"size below 0", withObject(R"({"kind": "image", "size": [-1, 10]})"), "size"},
        {"position not numbers", withObject(R"({"kind": "image", "position": ["0", 0]})"), "position"},
        {"colour of three", withObject(R"({"kind": "image", "color": [1, 1, 1]})"), "color"},
        {"colour over 1", withObject(R"({"kind": "image", "color": [1, 1, 2, 1]})"), "color"},
        {"anchor outside", withObject(R"({"kind": "image", "anchor_min": [0, 1.5]})"), "anchor_min"},
        {"font size 0", withObject(R"({"kind": "text", "text": "a", "font_size": 0})"), "font_size"},
        {"unknown alignment", withObject(R"({"kind": "text", "text": "a", "alignment": "centre"})"), "alignment"},
        {"text and key", withObject(R"({"kind": "text", "text": "a", "text_key": "b"})"), "exactly one"},
        {"text without either", withObject(R"({"kind": "text"})"), "exactly one"},
        {"button without id", withObject(R"({"kind": "button"})"), "no id"},
        {"button id with a slash", withObject(R"({"kind": "button", "id": "a/b"})"), "button id"},
        {"image not in the bundle", withObject(R"({"kind": "image", "image": "elsewhere"})"), "does not hold"},
        {"tag below the root", withObject(R"({"kind": "image", "children": [{"kind": "image", "tag": {"component": "X"}}]})"),
         "unknown member \"tag\""},
        {"tag without component", withObject(R"({"kind": "image", "tag": {"asset_type": "DEFAULT"}})"), "no component"},
        {"children not a list", withObject(R"({"kind": "image", "children": {}})"), "children"},
        {"nested too deep", withObject(deep), "no JSON object"},
        {"too many nodes", withObject(wide), "more than 4096 nodes"},
    };
    for (const Case& c : cases)
    {
        // Names the case in a failure message. The checks below do not end the loop, so one run
        // reports every failing case.
        SCOPED_TRACE(c.name);
        AssetBundle::DecodeResult result = AssetBundle::Decode(c.file, c.limits);
        EXPECT_FALSE(result);
        // Matching part of the text shows that the intended check refused the file and not an
        // earlier one, and leaves the rest of the wording free to change.
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
}

// Node limits hold on their own, below the JSON reader's: the depth of the tree and the
// number of nodes in all objects together.
TEST_F(AssetBundleTest, NodeLimitsCountEveryObject)
{
    AssetBundleWriter writer;
    // Three nodes each: a is a root with two children, b a chain of three. Neither passes 5 alone,
    // so the refusal below depends on counting across both objects.
    writer.AddObject("a", R"({"kind": "image", "children": [{"kind": "image"}, {"kind": "image"}]})");
    writer.AddObject("b", R"({"kind": "image", "children": [{"kind": "image", "children": [{"kind": "image"}]}]})");
    AssetBundleLimits limits;
    limits.maxNodes = 6;
    EXPECT_TRUE(AssetBundle::Decode(writer.File(), limits)) << "six nodes in all";
    limits.maxNodes = 5;
    AssetBundle::DecodeResult many = AssetBundle::Decode(writer.File(), limits);
    EXPECT_FALSE(many);
    EXPECT_NE(many.error.find("more than"), std::string::npos) << many.error;
    // Back to the defaults, so that the node count of 5 cannot be what refuses the bundle here.
    limits = {};
    // The chain in b has three levels, so it goes past 1 whether the root is counted as 0 or as 1.
    limits.maxNodeDepth = 1;
    AssetBundle::DecodeResult deep = AssetBundle::Decode(writer.File(), limits);
    EXPECT_FALSE(deep);
    EXPECT_NE(deep.error.find("deeper than 1"), std::string::npos) << deep.error;
}
