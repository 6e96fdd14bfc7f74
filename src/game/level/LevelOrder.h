#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <optional>
#include <vector>

namespace GrovikObjects
{

// The play order of the levels of one category ("object_type" "level_order"): item i serves
// level index i.
class LevelOrder : public Grovik::ServerObjectDocument
{
public:
    std::optional<std::vector<Grovik::ServerString>> orderedLevelIDs;
    Grovik::ServerString categoryID;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
