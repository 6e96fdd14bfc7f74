#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <cstdint>

namespace GrovikObjects
{

// The backend's answer to a change-log upload ("mutation_history_data"): the highest change
// index it has applied.
class MutationHistoryData : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "mutation_history_data";

    // 0 when the key is absent or does not fit 32 bits.
    int32_t currentMutationIndex = 0;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
