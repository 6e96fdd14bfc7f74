#pragma once

#include "platform/ImageDecoding.h"
#include "platform/ui/UINodeBuilder.h"
#include "platform/ui/UINodeDescription.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Platform
{

class SceneObject;
class Texture2D;
struct Sprite;

// How much a bundle may take; a bundle over any limit is rejected whole.
struct AssetBundleLimits
{
    size_t maxCompressedBytes = 16u * 1024u * 1024u;
    size_t maxInflatedBytes = 64u * 1024u * 1024u;
    // Each side of each image, and the pixels of all images together.
    int maxImageSide = ImageDecoding::DEFAULT_MAX_SIDE;
    uint64_t maxTotalPixels = 32u * 1024u * 1024u;
    size_t maxAssets = 1024;
    // Nodes of all object descriptions together, and how deep one nests.
    size_t maxNodes = 4096;
    int maxNodeDepth = 24;
};

// What loading an object asset takes from the game.
struct AssetBundleLoadSettings
{
    // The text shown for a text key; null shows the key.
    std::function<std::string(const std::string& key)> lookupText;
    // Adds the component the root's tag names to the built root (nothing is added without it).
    std::function<void(SceneObject& root, const UINodeDescription::Tag& tag)> attachTag;
};

// A package of content made outside the app, downloaded as data and never run: named images
// and object descriptions (trees of UI nodes, see UINodeDescription).
//
// The file is one gzip member holding UTF-8 JSON:
//   {"format": "zorblit-bundle", "version": 1, "main": <asset name, optional>,
//    "assets": [{"name": n, "kind": "image", "png": <Base64 of a PNG file>},
//               {"name": n, "kind": "object", "root": <node>}, ...]}
// Names are 1 to 256 bytes and unique. Decoding checks everything before anything is built:
// a bad gzip member or JSON, an unknown member or asset kind, an image that is no PNG or whose
// sides exceed the limit, a node an object description does not allow, an image reference to
// no image of the bundle, or sizes over the limits reject the bundle.
//
// Images are shared: a sprite of the bundle, and every element showing it, keeps its texture
// alive after the bundle is unloaded. Objects are built on first load as inactive templates
// (kept across scene changes) and destroyed by Unload; copies made of them stay.
class AssetBundle
{
public:
    static constexpr const char* FORMAT = "zorblit-bundle";
    static constexpr int FORMAT_VERSION = 1;

    enum class AssetKind
    {
        Image,
        Object,
    };

    // One asset as handed out: an image's texture or an object's template; empty for none.
    struct Asset
    {
        std::string name;
        AssetKind kind = AssetKind::Image;
        std::shared_ptr<Texture2D> texture;
        SceneObject* object = nullptr;

        explicit operator bool() const { return texture != nullptr || object != nullptr; }
        bool IsObject() const { return object != nullptr; }
    };

    struct DecodeResult
    {
        std::shared_ptr<AssetBundle> bundle;
        // Why decoding failed; empty on success.
        std::string error;

        explicit operator bool() const { return bundle != nullptr; }
    };

    static DecodeResult Decode(std::string_view fileBytes, const AssetBundleLimits& limits = {});
    // The bundle file holding a JSON document (for tools and tests: no check is made here).
    static std::string EncodeFile(std::string_view json);

    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    // The asset named "main", else the first asset; empty for a bundle without assets.
    const std::string& MainAssetName() const { return m_mainAsset; }
    // Every asset name, in the file's order.
    const std::vector<std::string>& AssetNames() const { return m_names; }
    bool Contains(const std::string& name) const;
    std::optional<AssetKind> KindOf(const std::string& name) const;

    // The image asset of that name (null for none, or once unloaded) and its shared sprite.
    std::shared_ptr<Texture2D> Image(const std::string& name) const;
    std::shared_ptr<Sprite> ImageSprite(const std::string& name) const;
    // The description of an object asset, or null.
    const UINodeDescription* ObjectDescription(const std::string& name) const;

    // The asset of that name (the main one for an empty name): an image's texture, or an
    // object's template, built on the first call with these settings. Empty when absent or
    // unloaded.
    Asset LoadAsset(const std::string& name, const AssetBundleLoadSettings& settings = {});
    // Templates built so far and still alive.
    std::vector<SceneObject*> LoadedObjects() const;

    // Destroys the templates built from the bundle and lets go of its images and descriptions.
    void Unload();
    bool IsUnloaded() const { return m_unloaded; }

private:
    AssetBundle() = default;

    struct ImageEntry
    {
        std::shared_ptr<Texture2D> texture;
        std::shared_ptr<Sprite> sprite;
    };

    std::vector<std::string> m_names;
    std::map<std::string, AssetKind> m_kinds;
    std::map<std::string, ImageEntry> m_images;
    std::map<std::string, UINodeDescription> m_objects;
    std::map<std::string, std::weak_ptr<SceneObject>> m_loaded;
    std::string m_mainAsset;
    bool m_unloaded = false;
};

} // namespace Platform
