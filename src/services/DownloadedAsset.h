#pragma once

#include "core/BaseBehaviour.h"

#include "platform/ui/UINodeDescription.h"

#include <functional>
#include <memory>
#include <string>

namespace Platform
{
class SceneObject;
}

namespace Core::AssetDownload
{

// The tag on the root of a downloaded object: its type name, so that a caller can refuse an
// object of the wrong kind. A bundle's object names its tag as data ({"component", "asset_type"});
// the component comes from the kinds registered here ("DownloadedAsset" always is).
class DownloadedAsset : public Core::BaseBehaviour
{
public:
    static constexpr const char* DEFAULT_ASSET_TYPE_ID = "DEFAULT";
    static constexpr const char* TAG_COMPONENT = "DownloadedAsset";

    using TagFactory = std::function<DownloadedAsset*(Platform::SceneObject& root)>;

    const std::string& assetType() const { return m_assetTypeID; }
    void SetAssetTypeID(std::string type) { m_assetTypeID = std::move(type); }
    // Exact comparison.
    bool IsAssetType(const std::string& type) const { return m_assetTypeID == type; }

    std::shared_ptr<Platform::Component> Clone() const override;

    // Makes a tag component known by name (a later registration of the name replaces it).
    static void RegisterTagComponent(const std::string& component, TagFactory factory);
    // Adds the tag's component to the root with its type ("DEFAULT" when the tag names none);
    // a name nobody registered adds nothing (logged), so the object counts as untagged.
    static void AttachTag(Platform::SceneObject& root, const Platform::UINodeDescription::Tag& tag);

protected:
    // Copies the tag's settings into a clone.
    void CopyTagTo(DownloadedAsset& copy) const { copy.m_assetTypeID = m_assetTypeID; }

    std::string m_assetTypeID = DEFAULT_ASSET_TYPE_ID;
};

} // namespace Core::AssetDownload
