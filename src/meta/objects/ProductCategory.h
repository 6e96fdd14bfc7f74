#pragma once

#include "backend/objects/ServerObjectDocument.h"

namespace GrovikObjects
{

// A category of products ("product_category"); products name it by its object id, callers by
// its code, e.g. "balls".
class ProductCategory : public Grovik::ServerObjectDocument
{
public:
    static constexpr const char* OBJECT_TYPE = "product_category";

    Grovik::ServerString name;
    Grovik::ServerString code;

protected:
    void AddMappings() override;
};

} // namespace GrovikObjects
