/*
 * Builds the palette request and passes its outcome to the delegate. The search for the palettes
 * comes from the caller, and the palette order is added as a helper search, since the manager
 * can't fill its list without it. The returned key identifies the queued request.
 */
#include "game/palette/PaletteServer.h"

#include "backend/RequestBaseBehaviour.h"
#include "backend/ResponseObjectHandler.h"
#include "game/palette/PaletteOrder.h"
#include "game/requests/ZorblitRequests.h"

#include <utility>

namespace
{

Grovik::RequestBaseBehaviour* OwnerOf(PaletteServer::IDelegate* myDelegate)
{
    // Gives null for a delegate that is no request-owning component, and for a null delegate.
    return dynamic_cast<Grovik::RequestBaseBehaviour*>(myDelegate);
}

} // namespace

PaletteServer::PaletteServer(IDelegate* myDelegate) : BaseServer(OwnerOf(myDelegate)), m_delegate(myDelegate) {}

std::string PaletteServer::GetPalettes(std::shared_ptr<Grovik::CacheSearchCriteria> paletteSearch)
{
    Grovik::BaseOptions options;
    options.cacheTimeOut = CACHE_TIMEOUT_MS;
    options.requestGroupId = GetRequestGroup();

    Grovik::GrovikRequests::HelperSearches helpers;
    helpers.push_back(Grovik::CacheSearchCriteria::Of<GrovikObjects::PaletteOrder>());

    // One callback fills both response slots below, so a single fetch can reach the delegate more
    // than once; PaletteManager copes by rebuilding its list on each answer.
    auto success = [this](const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
    {
        if (m_delegate != nullptr)
        {
            m_delegate->GetPaletteSuccess(handler);
        }
    };
    return ZorblitRequest::PaletteRequest::GetPalettes(
        options, std::move(paletteSearch), std::move(helpers), Guard(Grovik::ErrorCallback(
                                                                   [this](const JsonTable& error)
                                                                   {
                                                                       if (m_delegate != nullptr)
                                                                       {
                                                                           m_delegate->GetPaletteFail(error);
                                                                       }
                                                                   })),
        Guard(Grovik::ResponseCallback(success)), Guard(Grovik::ResponseCallback(success)));
}
