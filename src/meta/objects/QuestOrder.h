#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <optional>
#include <vector>

namespace GrovikObjects
{

// The order in which the client builds the quests ("quest_order"): object ids of quest
// documents. Quests it does not list are not built.
class QuestOrder : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "quest_order";

    std::optional<std::vector<Grovik::ServerString>> questLevelIDs;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
