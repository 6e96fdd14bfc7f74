#pragma once

#include "core/BaseBehaviour.h"

namespace Core
{

// Marks an object as the ad icon of the Android build; it does nothing itself.
class AndroidAdIcon : public BaseBehaviour
{
public:
    void OnCreate() override {}
};

} // namespace Core
