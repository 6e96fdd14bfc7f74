#pragma once

#include "core/MonoSingleton.h"

// The product catalogue defined on the backend, and soft-currency purchases.
// Its one-time set-up requests the catalogue; the backend's endpoint wrappers are not connected
// yet, so the catalogue stays empty.
class ProductManager : public Core::MonoSingleton<ProductManager>
{
protected:
    void Init() override {}
};
