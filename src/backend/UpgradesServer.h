#pragma once

#include "backend/BaseServer.h"
#include "backend/GrovikUpgrade.h"
#include "core/JsonValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Grovik
{

class ResponseObjectHandler;

// Reads the catalogue of purchasable upgrades.
class UpgradesServer : public BaseServer
{
public:
    static constexpr int32_t CACHE_TIMEOUT_MS = 300000;

    using Upgrades = std::vector<std::shared_ptr<GrovikUpgrade>>;

    class IDelegate
    {
    public:
        virtual ~IDelegate() = default;
        virtual void GotUpgrades(const Upgrades& upgrades, bool fromCache) = 0;
    };

    explicit UpgradesServer(IDelegate* delegate);

    // Fresh and cached answers alike reach GotUpgrades with fromCache false.
    std::string RequestUpgrades();

    // One entry per hit index; null where the hit is missing or of another class.
    static Upgrades HandleResponse(const ResponseObjectHandler& handler);
    void HandleRequestSuccess(const std::shared_ptr<ResponseObjectHandler>& handler);
    void HandleCacheSuccess(const std::shared_ptr<ResponseObjectHandler>& handler);
    void HandleRequestFail(const JsonTable& error);

private:
    IDelegate* m_delegate = nullptr;
};

} // namespace Grovik
