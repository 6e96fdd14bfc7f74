/*
 * Ties server keys to fields: an upgrade takes on its base document's mappings before adding its
 * own, while a level maps only its cost.
 */
#include "backend/GrovikUpgrade.h"

namespace Grovik
{

void GrovikUpgrade::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("name", &GrovikUpgrade::name);
    AddMapping("client_id", &GrovikUpgrade::clientID);
    AddMapping("order", &GrovikUpgrade::order);
    AddMapping("upgrade_indefinitely", &GrovikUpgrade::upgradeIndefinately);
}

void GrovikUpgrade::UpgradeLevel::AddMappings()
{
    AddMapping("cost", &UpgradeLevel::cost);
}

} // namespace Grovik
