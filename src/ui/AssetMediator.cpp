/*
 * Fetches text and textures from the packaged assets and keeps no copies itself.
 */
#include "ui/AssetMediator.h"

#include "platform/Assets.h"
#include "platform/ui/Sprite.h"

AssetMediator& AssetMediator::Instance()
{
    static AssetMediator instance;
    return instance;
}

std::optional<std::string> AssetMediator::LoadAsset(const std::string& assetBundleName, const std::string& assetName) const
{
    (void)assetBundleName;
    return Platform::Assets::ReadText(assetName);
}

std::shared_ptr<Platform::Texture2D> AssetMediator::LoadTexture(const std::string& textureName) const
{
    // The sprite is only the way to the texture; the returned shared pointer keeps the texture
    // alive after the sprite is released.
    std::shared_ptr<Platform::Sprite> sprite = Platform::Sprite::Load(textureName);
    return sprite != nullptr ? sprite->texture : nullptr;
}
