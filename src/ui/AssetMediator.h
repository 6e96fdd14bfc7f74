#pragma once

#include <memory>
#include <optional>
#include <string>

namespace Platform
{
class Texture2D;
}

// Loads packaged resources by path, for code that asks for assets by bundle and name: the
// bundle name is not used, everything comes from the packaged assets.
class AssetMediator
{
public:
    // The shared instance, made on first use.
    static AssetMediator& Instance();
    // Does nothing beyond making the instance.
    void Touch() {}

    // The bytes of the packaged file at assetName, or nothing (also for a path leaving the
    // assets folder).
    std::optional<std::string> LoadAsset(const std::string& assetBundleName, const std::string& assetName) const;
    // The packaged PNG or JPEG image at textureName, or null (logged) when it is missing or
    // does not decode.
    std::shared_ptr<Platform::Texture2D> LoadTexture(const std::string& textureName) const;

private:
    AssetMediator() = default;
};
