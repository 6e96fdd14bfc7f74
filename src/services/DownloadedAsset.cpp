/*
 * Puts a type tag on downloaded objects through a table of factories keyed by component name.
 * Subclasses have to be registered before an object naming them is tagged.
 */
#include "services/DownloadedAsset.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"

#include <map>

namespace Core::AssetDownload
{

namespace
{

std::map<std::string, DownloadedAsset::TagFactory>& Factories()
{
    // Created on first use, so registrations made during static initialisation find it ready.
    static std::map<std::string, DownloadedAsset::TagFactory> factories = {
        {DownloadedAsset::TAG_COMPONENT, [](Platform::SceneObject& root) { return root.AddComponent<DownloadedAsset>(); }},
    };
    return factories;
}

} // namespace

std::shared_ptr<Platform::Component> DownloadedAsset::Clone() const
{
    // Makes exactly this type: a subclass needs its own Clone, calling CopyTagTo for the shared
    // part.
    auto copy = std::make_shared<DownloadedAsset>();
    CopyTagTo(*copy);
    return copy;
}

void DownloadedAsset::RegisterTagComponent(const std::string& component, TagFactory factory)
{
    Factories()[component] = std::move(factory);
}

void DownloadedAsset::AttachTag(Platform::SceneObject& root, const Platform::UINodeDescription::Tag& tag)
{
    auto found = Factories().find(tag.component);
    if (found == Factories().end())
    {
        Platform::Log::Warning("A downloaded object names the unknown tag component \"" + tag.component + "\"");
        return;
    }
    // A factory may answer null, which leaves the root untagged without a log line.
    if (DownloadedAsset* added = found->second(root))
    {
        added->SetAssetTypeID(tag.assetType.empty() ? DEFAULT_ASSET_TYPE_ID : tag.assetType);
    }
}

} // namespace Core::AssetDownload
