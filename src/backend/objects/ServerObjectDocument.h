#pragma once

#include "backend/objects/ServerObjectBase.h"

#include <cstdint>

namespace Grovik
{

// Base of every top-level server object: everything with an identity and an "object_type".
class ServerObjectDocument : public ServerObjectBase
{
public:
    ServerString objectID;
    ServerString objectType;
    int64_t deletedOn = 0;
    int64_t createdOn = 0;
    int64_t updatedOn = 0;
    // Made locally through Initialise, not received.
    bool isTempObject = false;

    // True when `other` is absent or no document, or when it does not refuse being overwritten
    // and this document's "updated_on" is strictly later.
    bool IsNewer(const ServerObjectBase* other) const override;
    void Initialise(const std::string& generatedID) override;
    // Parses the five document keys only.
    void ParseResponePartial(const JsonValue& responseData, bool initEmptyArrays) override;
    ServerString GetObjectID() const override { return objectID; }
    virtual bool DisableOverwriteCache() const { return false; }

protected:
    void AddMappings() override;
};

} // namespace Grovik
