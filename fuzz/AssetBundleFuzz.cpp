// Asset bundle decoder fuzz target: outside bytes either fail with a reason or give a bundle
// whose assets are all there, within the limits, and whose objects build and unload. The
// first byte chooses what the rest is: the bundle file itself (odd), or the JSON document
// inside it (even), so that the checks behind the gzip layer are reached often.
#include "platform/AssetBundle.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Texture.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    // Small limits keep each run fast; the limits are part of what is tested.
    Platform::AssetBundleLimits limits;
    limits.maxCompressedBytes = 1u << 20;
    limits.maxInflatedBytes = 1u << 20;
    limits.maxImageSide = 256;
    limits.maxTotalPixels = 1u << 16;
    limits.maxNodes = 256;
    limits.maxNodeDepth = 12;
    const std::string file = (data[0] & 1) != 0 ? std::string(rest) : Platform::AssetBundle::EncodeFile(rest);
    Platform::AssetBundle::DecodeResult result = Platform::AssetBundle::Decode(file, limits);
    if (!result)
    {
        if (result.error.empty())
        {
            std::abort(); // a refusal always says why
        }
        return 0;
    }
    Platform::AssetBundle& bundle = *result.bundle;
    if (!bundle.AssetNames().empty() && !bundle.Contains(bundle.MainAssetName()))
    {
        std::abort();
    }
    size_t nodes = 0;
    for (const std::string& name : bundle.AssetNames())
    {
        Platform::AssetBundle::Asset asset = bundle.LoadAsset(name);
        if (bundle.KindOf(name) == Platform::AssetBundle::AssetKind::Image)
        {
            const auto& texture = asset.texture;
            if (!texture || texture->Width() > limits.maxImageSide || texture->Height() > limits.maxImageSide)
            {
                std::abort();
            }
            continue;
        }
        const Platform::UINodeDescription* description = bundle.ObjectDescription(name);
        if (!asset.IsObject() || description == nullptr || asset.object->ActiveSelf())
        {
            std::abort();
        }
        nodes += description->CountNodes();
    }
    if (nodes > limits.maxNodes)
    {
        std::abort();
    }
    bundle.Unload();
    Platform::Engine::Get().Reset();
    return 0;
}
