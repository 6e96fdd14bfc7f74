#pragma once

#include "backend/objects/ServerObjectDocument.h"
#include "core/JsonValue.h"

#include <cstdint>
#include <string>

namespace GrovikObjects
{

// One cross-promotion place ("cross_promotion_location"): its name, its sound and its pacing
// rules (integer parameters of "custom_settings"). Nothing of it is uploaded.
class CrossPromotionLocationInfo : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "cross_promotion_location";

    Grovik::ServerString name;
    bool mute = false;
    bool showAds = false;
    bool dailyReset = false;
    JsonValue customSettings;

protected:
    void AddMappings() override;
};

class CrossPromotionLocationExtension
{
public:
    // The rule parameter as a 32-bit integer; the fallback for a missing document, key or value,
    // or one that is no whole number within that range.
    static int32_t GetIntParam(const CrossPromotionLocationInfo* location, const std::string& key, int32_t fallback);
};

} // namespace GrovikObjects
