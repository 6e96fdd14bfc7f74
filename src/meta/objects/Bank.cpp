/*
 * Binds the document key "balances" to the per-currency balance map.
 */
#include "meta/objects/Bank.h"

namespace GrovikObjects
{

void Bank::AddMappings()
{
    ServerObjectDocument::AddMappings();
    AddMapping("balances", &Bank::balances);
}

} // namespace GrovikObjects
