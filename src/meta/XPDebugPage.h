#pragma once

#include "ui/ZembraDebugPage.h"

namespace Core::XP
{

// The "XP System" page: a red button that grants every described item once more through the
// change log (descriptors whose client id the catalogue lacks are skipped), and a green one that
// gives 100 XP (which the XP manager ignores once it stops granting XP).
class XPDebugPage : public ZembraDebugPage
{
public:
    static constexpr int32_t XP_GRANT = 100;

    void AddFunctionButtonsToList() override;
    void AddTextStringsToList() override {}

    static void UnlockAllItems();
    static void GiveXP();
};

} // namespace Core::XP
