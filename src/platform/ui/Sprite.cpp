/*
 * Turns an asset path, encoded bytes or a finished texture into a sprite, each step feeding the
 * next: Load reads the bytes, Decode makes the texture and FromTexture wraps it whole, with null
 * handed back when a step fails.
 */
#include "platform/ui/Sprite.h"

#include "platform/Assets.h"
#include "platform/ImageDecoding.h"
#include "platform/Log.h"
#include "platform/Texture.h"

namespace Platform
{

std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture2D> texture)
{
    if (!texture)
    {
        return nullptr;
    }
    auto sprite = std::make_shared<Sprite>();
    // The size has to be read before the next line moves the texture away.
    sprite->rect = UIRect{0.0f, 0.0f, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    sprite->texture = std::move(texture);
    return sprite;
}

std::shared_ptr<Sprite> Sprite::Load(const std::string& assetPath)
{
    auto path = Assets::Resolve(assetPath);
    // An unresolved path skips the read, so both failures end in the one warning below.
    std::optional<std::string> bytes = path ? Assets::ReadText(assetPath) : std::nullopt;
    if (!bytes)
    {
        Log::Warning("Sprite " + assetPath + " is not in the packaged assets: the image stays empty");
        return nullptr;
    }
    return Decode(*bytes, assetPath);
}

std::shared_ptr<Sprite> Sprite::Decode(const std::string& bytes, const std::string& name)
{
    ImageDecoding::Result decoded = ImageDecoding::Decode(bytes);
    if (!decoded)
    {
        Log::Warning("Sprite " + name + " does not decode (" + decoded.error + "): the image stays empty");
        return nullptr;
    }
    decoded.texture->Apply();
    return FromTexture(decoded.texture);
}

} // namespace Platform
