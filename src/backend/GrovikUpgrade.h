/*
 * Holds the server data of an upgrade and of its levels in typed fields, which are tied to server
 * keys in AddMappings.
 */
#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>

namespace Grovik
{

// One purchasable upgrade of the upgrade catalogue.
class GrovikUpgrade : public ServerObjectDocument
{
public:
    class UpgradeLevel : public ServerObjectBase
    {
    public:
        class Parameters : public ServerObjectBase
        {
        protected:
            void AddMappings() override {}
        };

        int64_t cost = 0;

    protected:
        void AddMappings() override;
    };

    ServerString name;
    ServerString clientID;
    int32_t order = 0;
    // Mapped to the key "upgrade_indefinitely", which is spelt differently from the field.
    bool upgradeIndefinately = false;

protected:
    void AddMappings() override;
};

} // namespace Grovik
