#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>
#include <map>
#include <string>

namespace GrovikObjects
{

// A postcard the backend schedules ("postcard"): a window of time, a moment of the game flow
// and the file name of its bundle below the postcard address. Nothing of it is uploaded.
class PostcardData : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "postcard";

    Grovik::ServerString name;
    // The window, epoch milliseconds.
    int64_t periodStart = 0;
    int64_t periodEnd = 0;
    // "BOOT", "RESET", "AFTER_PLAY", "BEFORE_PLAY"; anything else means any moment.
    Grovik::ServerString location;
    Grovik::ServerString unityAssetBundleURL;
    int32_t unityAssetBundleVersion = 0;
    std::map<std::string, Grovik::ServerString> unityAssetBundleParameters;

    // The postcard's id (its document id).
    const Grovik::ServerString& postcardID() const { return objectID; }

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
