/*
 * Ties the backend's document keys to the members PostcardManager reads when it lists postcards;
 * the base call comes first and must stay, or the base class's own mappings are lost.
 */
#include "services/PostcardData.h"

namespace GrovikObjects
{

void PostcardData::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("name", &PostcardData::name);
    AddMapping("start", &PostcardData::periodStart);
    AddMapping("end", &PostcardData::periodEnd);
    AddMapping("location", &PostcardData::location);
    AddMapping("unity_asset_bundle_url", &PostcardData::unityAssetBundleURL);
    AddMapping("unity_asset_bundle_version", &PostcardData::unityAssetBundleVersion);
    AddMapping("unity_asset_bundle_parameters", &PostcardData::unityAssetBundleParameters);
}

} // namespace GrovikObjects
