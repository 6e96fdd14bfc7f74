/*
 * Requests the upgrade catalogue and passes it to the delegate as typed objects. RequestUpgrades
 * ties guarded callbacks to the request; a successful answer goes through HandleRequestSuccess,
 * where HandleResponse turns its hits into a list for GotUpgrades. The delegate is a raw pointer
 * that is not owned, so it must stay valid while answers can arrive.
 */
#include "backend/UpgradesServer.h"

#include "backend/CacheSearchCriteria.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/requests/GrovikRequests.h"

namespace Grovik
{

UpgradesServer::UpgradesServer(IDelegate* delegate) : BaseServer(nullptr), m_delegate(delegate) {}

std::string UpgradesServer::RequestUpgrades()
{
    BaseOptions options;
    // 300000 ms, so five minutes.
    options.cacheTimeOut = CACHE_TIMEOUT_MS;
    auto hit = std::make_shared<CacheSearchCriteria>(CacheSearchCriteria::Of<GrovikUpgrade>());
    const ResponseCallback success = Guard(ResponseCallback(
        [this](const std::shared_ptr<ResponseObjectHandler>& handler) { HandleRequestSuccess(handler); }));
    return GrovikRequests::Upgrades::GetUpgrades(
        options, hit, Guard(ErrorCallback([this](const JsonTable& error) { HandleRequestFail(error); })), success,
        success);
}

UpgradesServer::Upgrades UpgradesServer::HandleResponse(const ResponseObjectHandler& handler)
{
    Upgrades upgrades;
    const int count = handler.GetNumHits();
    upgrades.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        // Nulls are pushed too, which keeps entry i matched to hit i.
        upgrades.push_back(handler.GetHitFromIndex<GrovikUpgrade>(i));
    }
    return upgrades;
}

void UpgradesServer::HandleRequestSuccess(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    // A reply with zero hits still reaches the delegate, as an empty list.
    if (m_delegate != nullptr && handler)
    {
        m_delegate->GotUpgrades(HandleResponse(*handler), false);
    }
}

void UpgradesServer::HandleCacheSuccess(const std::shared_ptr<ResponseObjectHandler>& handler)
{
    if (m_delegate != nullptr && handler)
    {
        m_delegate->GotUpgrades(HandleResponse(*handler), true);
    }
}

void UpgradesServer::HandleRequestFail(const JsonTable& error)
{
    (void)error;
}

} // namespace Grovik
