#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>

namespace GrovikObjects
{

// One cross-promotion ad ("cross_promotion_ad"): a video with its still image, or a gap
// ("status" "empty") that shows nothing for its timer. Nothing of it is uploaded.
class CrossPromotionAd : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "cross_promotion_ad";
    static constexpr const char* STATUS_EMPTY = "empty";

    // The object id of the location document the ad belongs to.
    Grovik::ServerString locationId;
    // Sent with the analytics events.
    Grovik::ServerString name;
    int32_t adIndex = 0;
    // Empty for a still-image ad.
    Grovik::ServerString videoUrl;
    // Extra showings before the rotation moves on; negative: for ever.
    int32_t loopCount = 0;
    Grovik::ServerString status;
    // Opened when the player taps the ad.
    Grovik::ServerString actionUrl;
    // Below the image CDN's base address.
    Grovik::ServerString backupImageUrl;
    // How long a still image or a gap stays, milliseconds.
    int64_t timer = 0;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
