#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace GrovikObjects
{

// One product of the catalogue ("product"): what a purchase takes (costs; the first is the
// price), what it grants (side effects), its category (by object id) and its shop flags.
class Product : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "product";

    class Cost : public Grovik::ServerObjectBase
    {
    public:
        int32_t value = 0;
        Grovik::ServerString relatedObjectType;
        // The currency code paid.
        Grovik::ServerString relatedCode;
        Grovik::ServerString id;

    protected:
        void AddMappings() override;
    };

    class SideEffect : public Grovik::ServerObjectBase
    {
    public:
        int32_t quantity = 0;
        Grovik::ServerString relatedObjectType;
        // The code granted (an item code for the game's products).
        Grovik::ServerString relatedCode;
        Grovik::ServerString relatedObjectID;

    protected:
        void AddMappings() override;
    };

    // Unlock requirements.
    class ExtraData : public Grovik::ServerObjectBase
    {
    public:
        Grovik::ServerString costUrl;
        bool costFacebookShare = false;
        bool costFacebookInvite = false;
        bool costFacebookLike = false;
        bool costTwitterFollow = false;
        int32_t costChallengeCount = 0;
        int32_t costPointCount = 0;
        int32_t costStarCount = 0;
        // Rewarded videos to watch to unlock.
        int32_t rewardVideoRequirement = 0;
        int32_t levelUnlockRequirement = 0;

    protected:
        void AddMappings() override;
    };

    // Shop texts.
    class Descriptions : public Grovik::ServerObjectBase
    {
    public:
        Grovik::ServerString description1;
        Grovik::ServerString description2;
        Grovik::ServerString description3;
        Grovik::ServerString description4;
        Grovik::ServerString bannerText1;
        Grovik::ServerString bannerText2;
        Grovik::ServerString rosetteText1;
        Grovik::ServerString rosetteText2;

    protected:
        void AddMappings() override;
    };

    Grovik::ServerString clientID;
    // Bought with a store receipt, never with soft currency.
    bool requiresStoreReceipt = false;
    bool consumable = false;
    bool active = false;
    Grovik::ServerString code;
    Grovik::ServerString name;
    Grovik::ServerString imageUrl;
    Grovik::ServerString currencyCode;
    Grovik::ServerString priceCountry;
    Grovik::ServerString description;
    Grovik::ServerString description2;
    Grovik::ServerString description3;
    // The object id of its ProductCategory.
    Grovik::ServerString category;
    Grovik::ServerString subcategory;
    Grovik::ServerString productType;
    int32_t order = 0;
    // Absent when the key is missing, null or an empty array.
    std::optional<std::vector<std::shared_ptr<Cost>>> costs;
    std::optional<std::vector<std::shared_ptr<SideEffect>>> sideEffects;
    std::shared_ptr<ExtraData> extraData;
    std::shared_ptr<Descriptions> descriptions;
    bool showInShop = false;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
