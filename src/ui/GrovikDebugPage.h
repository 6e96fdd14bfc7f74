#pragma once

#include "ui/ZembraDebugPage.h"

// The "Grovik" page of the backend client: one example line in place of the version lines.
class GrovikDebugPage : public ZembraDebugPage
{
public:
    void AddTextStringsToList() override;
};
