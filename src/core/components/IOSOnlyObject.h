#pragma once

#include "core/BaseBehaviour.h"

namespace Core
{

// Marks content meant for the iPhone build only: the object is deactivated as soon as it is
// created, so it never shows here.
class IOSOnlyObject : public BaseBehaviour
{
public:
    void OnCreate() override;
};

} // namespace Core
