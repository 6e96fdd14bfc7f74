/*
 * Binds the keys of a catalogue product to its fields, with one function for each nested part and
 * one for the product itself. The product binds costs and side effects as lists of shared objects,
 * and extra data and descriptions as single shared objects; the keys inside those objects come
 * from the nested functions. Keys are string literals apart from the member names, so renaming a
 * field leaves its key unchanged.
 */
#include "meta/objects/Product.h"

namespace GrovikObjects
{

// Cost derives from ServerObjectBase rather than from the document class, so it binds its own four
// keys and calls no base mapping first. The other nested parts follow the same pattern.
void Product::Cost::AddMappings()
{
    AddMapping("value", &Cost::value);
    AddMapping("related_object_type", &Cost::relatedObjectType);
    AddMapping("related_code", &Cost::relatedCode);
    AddMapping("id", &Cost::id);
}

void Product::SideEffect::AddMappings()
{
    AddMapping("quantity", &SideEffect::quantity);
    AddMapping("related_object_type", &SideEffect::relatedObjectType);
    AddMapping("related_code", &SideEffect::relatedCode);
    AddMapping("related_object_id", &SideEffect::relatedObjectID);
}

void Product::ExtraData::AddMappings()
{
    AddMapping("cost_url", &ExtraData::costUrl);
    AddMapping("cost_facebook_share", &ExtraData::costFacebookShare);
    AddMapping("cost_facebook_invite", &ExtraData::costFacebookInvite);
    AddMapping("cost_facebook_like", &ExtraData::costFacebookLike);
    AddMapping("cost_twitter_follow", &ExtraData::costTwitterFollow);
    AddMapping("cost_challenge_count", &ExtraData::costChallengeCount);
    AddMapping("cost_point_count", &ExtraData::costPointCount);
    AddMapping("cost_star_count", &ExtraData::costStarCount);
    // This key and the next are in camel case, unlike the underscored ones above; keep the
    // spelling when tidying.
    AddMapping("rewardVideoRequirement", &ExtraData::rewardVideoRequirement);
    AddMapping("levelUnlockRequirement", &ExtraData::levelUnlockRequirement);
}

void Product::Descriptions::AddMappings()
{
    AddMapping("description_1", &Descriptions::description1);
    AddMapping("description_2", &Descriptions::description2);
    AddMapping("description_3", &Descriptions::description3);
    AddMapping("description_4", &Descriptions::description4);
    AddMapping("banner_text_1", &Descriptions::bannerText1);
    AddMapping("banner_text_2", &Descriptions::bannerText2);
    AddMapping("rosette_text_1", &Descriptions::rosetteText1);
    AddMapping("rosette_text_2", &Descriptions::rosetteText2);
}

void Product::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("client_id", &Product::clientID);
    AddMapping("requires_store_receipt", &Product::requiresStoreReceipt);
    AddMapping("consumable", &Product::consumable);
    AddMapping("active", &Product::active);
    AddMapping("code", &Product::code);
    AddMapping("name", &Product::name);
    AddMapping("image_url", &Product::imageUrl);
    AddMapping("currencyCode", &Product::currencyCode);
    AddMapping("priceCountry", &Product::priceCountry);
    AddMapping("description", &Product::description);
    // Descriptions binds a key with the same text, but to a field of the nested object, so the two
    // texts are held separately.
    AddMapping("description_2", &Product::description2);
    AddMapping("description_3", &Product::description3);
    AddMapping("category_id", &Product::category);
    AddMapping("sub_category", &Product::subcategory);
    AddMapping("product_type", &Product::productType);
    AddMapping("order", &Product::order);
    AddMapping("costs", &Product::costs);
    AddMapping("side_effects", &Product::sideEffects);
    AddMapping("extra_data", &Product::extraData);
    AddMapping("descriptions", &Product::descriptions);
    AddMapping("show_in_shop", &Product::showInShop);
}

} // namespace GrovikObjects
