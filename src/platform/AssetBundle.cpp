/*
 * Turns the bytes of a downloaded bundle file into images and object descriptions, and hands them
 * out by name. Decode works in stages, size check, gunzip, JSON parse, then two passes over the
 * asset list, and gives back either a finished bundle or an error text. LoadAsset returns an
 * image's texture directly, but builds an object's template from its description on first use and
 * remembers it through a weak pointer. Unload destroys the live templates and empties the image
 * and description maps; names and kinds stay, so Contains and KindOf depend on the unloaded flag.
 */
#include "platform/AssetBundle.h"

#include "platform/Base64.h"
#include "platform/GZip.h"
#include "platform/JsonNode.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"
#include "platform/ui/Sprite.h"

#include <cstring>
#include <set>
#include <utility>

namespace Platform
{

namespace
{

constexpr size_t MAX_ASSET_NAME = 256;
constexpr unsigned char PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// JSON values an asset entry and a node may hold at the most (members and number arrays);
// with the node and asset limits they bound the tree read from the file.
constexpr size_t VALUES_PER_NODE = 40;
constexpr size_t VALUES_PER_ASSET = 8;

// The length is compared first so memcmp cannot read past the end of a short buffer.
bool IsPng(const std::vector<uint8_t>& bytes)
{
    return bytes.size() >= sizeof(PNG_SIGNATURE) && std::memcmp(bytes.data(), PNG_SIGNATURE, sizeof(PNG_SIGNATURE)) == 0;
}

// Gives null both for a missing member and for one that is not a string, so callers handle the two
// alike. The pointer leads into the JSON tree and is valid as long as that tree lives.
const std::string* TextMember(const JsonNode& object, const std::string& name)
{
    const JsonNode* member = object.Member(name);
    return member != nullptr && member->IsString() ? &member->text : nullptr;
}

// Stops at the first member outside the allowed list and leaves its name in unknown, which is
// untouched on success. A missing member is not noticed here; the callers test for those they
// need.
bool OnlyMembers(const JsonNode& object, std::initializer_list<const char*> allowed, std::string& unknown)
{
    for (const std::string& name : object.memberNames)
    {
        bool known = false;
        for (const char* candidate : allowed)
        {
            known = known || name == candidate;
        }
        if (!known)
        {
            unknown = name;
            return false;
        }
    }
    return true;
}

} // namespace

AssetBundle::DecodeResult AssetBundle::Decode(std::string_view fileBytes, const AssetBundleLimits& limits)
{
    DecodeResult result;
    const auto fail = [&](std::string reason) {
        result.bundle.reset();
        result.error = std::move(reason);
        return result;
    };
    if (fileBytes.size() > limits.maxCompressedBytes)
    {
        return fail("the file has " + std::to_string(fileBytes.size()) + " bytes, more than the " +
                    std::to_string(limits.maxCompressedBytes) + " a bundle may have");
    }
    // The cap goes into the decompressor because a small gzip file can inflate to a huge text;
    // nullopt covers both damage and excess, hence the double message.
    std::optional<std::string> json = GZip::Decompress(fileBytes, limits.maxInflatedBytes);
    if (!json)
    {
        return fail("the file is no whole gzip member, or it inflates to more than " +
                    std::to_string(limits.maxInflatedBytes) + " bytes");
    }
    // With the default limits this allows 4096 * 40 + 1024 * 8 + 16 = 172048 values, and a depth
    // of 2 * 24 + 8 = 56. Raising a bundle limit raises these with it.
    const size_t maxValues = limits.maxNodes * VALUES_PER_NODE + limits.maxAssets * VALUES_PER_ASSET + 16;
    const int maxDepth = 2 * limits.maxNodeDepth + 8;
    std::optional<JsonNode> document = JsonNode::Parse(*json, maxDepth, maxValues);
    if (!document || !document->IsObject())
    {
        return fail("the content is no JSON object within the limits of a bundle");
    }
    std::string unknown;
    if (!OnlyMembers(*document, {"format", "version", "main", "assets"}, unknown))
    {
        return fail("the bundle has the unknown member \"" + unknown + "\"");
    }
    const std::string* format = TextMember(*document, "format");
    const JsonNode* version = document->Member("version");
    if (format == nullptr || *format != FORMAT)
    {
        return fail(std::string("the file is no ") + FORMAT + " file");
    }
    if (version == nullptr || !version->IsNumber() || !version->integral || version->integer != FORMAT_VERSION)
    {
        return fail("the bundle's format version is not " + std::to_string(FORMAT_VERSION));
    }
    const JsonNode* assets = document->Member("assets");
    if (assets == nullptr || !assets->IsArray())
    {
        return fail("the bundle has no list of assets");
    }
    if (assets->items.size() > limits.maxAssets)
    {
        return fail("the bundle has more than " + std::to_string(limits.maxAssets) + " assets");
    }

    // The constructor is private, so make_shared cannot be used here. The bundle moves into the
    // result at the very end, and until then an early return frees what was filled in.
    std::shared_ptr<AssetBundle> bundle(new AssetBundle());
    // Names and kinds first, so object descriptions can be checked against the images.
    std::set<std::string> imageNames;
    for (const JsonNode& entry : assets->items)
    {
        const std::string* name = entry.IsObject() ? TextMember(entry, "name") : nullptr;
        const std::string* kind = entry.IsObject() ? TextMember(entry, "kind") : nullptr;
        if (name == nullptr || name->empty() || name->size() > MAX_ASSET_NAME)
        {
            return fail("an asset has no name of 1 to " + std::to_string(MAX_ASSET_NAME) + " bytes");
        }
        if (bundle->m_kinds.count(*name) > 0)
        {
            return fail("two assets are named \"" + *name + "\"");
        }
        if (kind == nullptr || (*kind != "image" && *kind != "object"))
        {
            return fail("the asset \"" + *name + "\" is of no known kind");
        }
        const bool image = *kind == "image";
        // The allowed members depend on the kind: an image entry carrying "root" is refused, and
        // so is an object entry carrying "png".
        if (!OnlyMembers(entry, image ? std::initializer_list<const char*>{"name", "kind", "png"}
                                      : std::initializer_list<const char*>{"name", "kind", "root"},
                         unknown))
        {
            return fail("the asset \"" + *name + "\" has the unknown member \"" + unknown + "\"");
        }
        bundle->m_names.push_back(*name);
        bundle->m_kinds[*name] = image ? AssetKind::Image : AssetKind::Object;
        if (image)
        {
            imageNames.insert(*name);
        }
    }

    uint64_t pixels = 0;
    size_t nodes = 0;
    for (const JsonNode& entry : assets->items)
    {
        const std::string& name = *TextMember(entry, "name");
        if (bundle->m_kinds[name] == AssetKind::Image)
        {
            const std::string* png = TextMember(entry, "png");
            std::optional<std::vector<uint8_t>> bytes = png != nullptr ? Base64::Decode(*png) : std::nullopt;
            if (!bytes || !IsPng(*bytes))
            {
                return fail("the image \"" + name + "\" holds no PNG file");
            }
            ImageDecoding::Result image = ImageDecoding::Decode(bytes->data(), bytes->size(), limits.maxImageSide,
                                                                limits.maxImageSide);
            if (!image)
            {
                return fail("the image \"" + name + "\" does not decode: " + image.error);
            }
            // The sum runs over all images and is widened before multiplying, so large sides
            // cannot overflow int. Images adding up to exactly the default limit of 33554432
            // pixels pass, and one pixel more fails.
            pixels += static_cast<uint64_t>(image.texture->Width()) * static_cast<uint64_t>(image.texture->Height());
            if (pixels > limits.maxTotalPixels)
            {
                return fail("the images have more than " + std::to_string(limits.maxTotalPixels) + " pixels together");
            }
            image.texture->Apply();
            ImageEntry stored;
            stored.sprite = Sprite::FromTexture(image.texture);
            stored.texture = std::move(image.texture);
            bundle->m_images[name] = std::move(stored);
            continue;
        }
        const JsonNode* root = entry.Member("root");
        if (root == nullptr)
        {
            return fail("the object \"" + name + "\" has no root node");
        }
        UINodeDescription::ParseSettings settings;
        // Objects share one node budget: after a first object of 4000 nodes, the next may have
        // 4096 - 4000 = 96. The subtraction cannot wrap below zero as long as Parse refuses
        // descriptions over maxNodes.
        settings.maxNodes = limits.maxNodes - nodes;
        settings.maxDepth = limits.maxNodeDepth;
        // The set is complete by now, so an object may refer to an image listed after it in the
        // file.
        settings.imageExists = [&imageNames](const std::string& image) { return imageNames.count(image) > 0; };
        std::string error;
        std::optional<UINodeDescription> description = UINodeDescription::Parse(*root, settings, error);
        if (!description)
        {
            return fail("the object \"" + name + "\" is not allowed: " + error);
        }
        nodes += description->CountNodes();
        bundle->m_objects[name] = std::move(*description);
    }

    if (const JsonNode* main = document->Member("main"))
    {
        if (!main->IsString() || bundle->m_kinds.count(main->text) == 0)
        {
            return fail("the main asset is none of the bundle's assets");
        }
        bundle->m_mainAsset = main->text;
    }
    else if (!bundle->m_names.empty())
    {
        bundle->m_mainAsset = bundle->m_names.front();
    }
    result.bundle = std::move(bundle);
    return result;
}

std::string AssetBundle::EncodeFile(std::string_view json)
{
    return GZip::Compress(json, 9);
}

bool AssetBundle::Contains(const std::string& name) const
{
    return !m_unloaded && m_kinds.count(name) > 0;
}

std::optional<AssetBundle::AssetKind> AssetBundle::KindOf(const std::string& name) const
{
    if (m_unloaded)
    {
        return std::nullopt;
    }
    auto found = m_kinds.find(name);
    return found == m_kinds.end() ? std::nullopt : std::optional<AssetKind>(found->second);
}

std::shared_ptr<Texture2D> AssetBundle::Image(const std::string& name) const
{
    auto found = m_images.find(name);
    return found == m_images.end() ? nullptr : found->second.texture;
}

std::shared_ptr<Sprite> AssetBundle::ImageSprite(const std::string& name) const
{
    auto found = m_images.find(name);
    return found == m_images.end() ? nullptr : found->second.sprite;
}

const UINodeDescription* AssetBundle::ObjectDescription(const std::string& name) const
{
    // The pointer leads into m_objects and dangles once Unload clears the map.
    auto found = m_objects.find(name);
    return found == m_objects.end() ? nullptr : &found->second;
}

// An object's settings count for the call that builds its template; while that template lives,
// later calls return it and ignore theirs. Once it has been destroyed, the next call builds a new
// one. An unknown name gives an asset with just the name set, which tests false.
AssetBundle::Asset AssetBundle::LoadAsset(const std::string& name, const AssetBundleLoadSettings& settings)
{
    const std::string& wanted = name.empty() ? m_mainAsset : name;
    Asset asset;
    asset.name = wanted;
    std::optional<AssetKind> kind = KindOf(wanted);
    if (!kind)
    {
        return asset;
    }
    asset.kind = *kind;
    if (*kind == AssetKind::Image)
    {
        asset.texture = Image(wanted);
        return asset;
    }
    // The bundle holds a weak pointer, so it does not keep the template alive, and operator[] adds
    // an empty entry on the first request. A destroyed object may still be held by someone, so
    // lock alone does not prove it usable.
    if (auto loaded = m_loaded[wanted].lock(); loaded && !loaded->IsDestroyed())
    {
        asset.object = loaded.get();
        return asset;
    }
    // The lookup cannot throw here: Decode stores a description for each asset of the object kind,
    // and KindOf has already turned away an unloaded bundle.
    const UINodeDescription& description = m_objects.at(wanted);
    UINodeBuildSettings build;
    build.sprite = [this](const std::string& image) { return ImageSprite(image); };
    build.lookupText = settings.lookupText;
    SceneObject* object = UINodeBuilder::Build(description, build, nullptr, false);
    object->SetPersistent(true);
    // A template built without attachTag is remembered too, so a later call that passes one gets
    // the untagged object.
    if (description.tag && settings.attachTag)
    {
        settings.attachTag(*object, *description.tag);
    }
    m_loaded[wanted] = object->weak_from_this();
    asset.object = object;
    return asset;
}

std::vector<SceneObject*> AssetBundle::LoadedObjects() const
{
    std::vector<SceneObject*> objects;
    for (const auto& [name, weak] : m_loaded)
    {
        if (auto object = weak.lock(); object && !object->IsDestroyed())
        {
            objects.push_back(object.get());
        }
    }
    return objects;
}

void AssetBundle::Unload()
{
    // LoadedObjects returns its own vector, so whatever Destroy sets off does not disturb the
    // loop. A second Unload finds the maps empty and does nothing more.
    for (SceneObject* object : LoadedObjects())
    {
        SceneObject::Destroy(object);
    }
    m_loaded.clear();
    m_images.clear();
    m_objects.clear();
    m_unloaded = true;
}

} // namespace Platform
