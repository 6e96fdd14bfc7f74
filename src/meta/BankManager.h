#pragma once

#include "core/MonoSingleton.h"

// The player's soft-currency balances: the server balance plus the pending changes.
// Its one-time set-up requests the bank and the currencies; the backend's endpoint wrappers are
// not connected yet, so no balance is known.
class BankManager : public Core::MonoSingleton<BankManager>
{
protected:
    void Init() override {}
};
