#pragma once

#include "meta/InventoryItemAccessor.h"

#include <string>

// The descriptor of a ball skin.
class BallThemeAccessor : public InventoryItemAccessor
{
public:
    // Resource path of the packaged ball template spawned in play.
    std::string m_ball;
};
