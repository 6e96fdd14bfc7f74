/*
 * Builds the request for one category's levels and passes the answers on to the delegate. One call
 * sends a main search for the levels together with two helper searches, for the level order and
 * the chunks. The cache answer and the server answer come in through separate callbacks but reach
 * the same delegate method, so the delegate must cope with being called more than once for one
 * fetch.
 */
#include "game/LevelServer.h"

#include "backend/CacheSearchCriteria.h"
#include "backend/RequestBaseBehaviour.h"
#include "backend/ResponseObjectHandler.h"
#include "game/level/Level.h"
#include "game/level/LevelChunk.h"
#include "game/level/LevelOrder.h"
#include "game/requests/ZorblitRequests.h"

#include <utility>

namespace
{

// A cross-cast from the delegate interface to an unrelated base class, resolved at run time. It
// gives null for a null delegate and for one that is not a RequestBaseBehaviour.
Grovik::RequestBaseBehaviour* OwnerOf(LevelServer::IDelegate* myDelegate)
{
    return dynamic_cast<Grovik::RequestBaseBehaviour*>(myDelegate);
}

} // namespace

LevelServer::LevelServer(IDelegate* myDelegate) : BaseServer(OwnerOf(myDelegate)), m_delegate(myDelegate) {}

std::string LevelServer::GetLevels(const std::string& category)
{
    ZorblitRequest::LevelRequest::GetLevelOptions options(category);
    options.cacheTimeOut = CACHE_TIMEOUT_MS;
    options.requestGroupId = GetRequestGroup();

    auto hits = std::make_shared<Grovik::CacheSearchCriteria>(Grovik::CacheSearchCriteria::Of<Level>());
    hits->fieldData["category_id"] = category;
    Grovik::GrovikRequests::HelperSearches helpers;
    Grovik::CacheSearchCriteria order = Grovik::CacheSearchCriteria::Of<GrovikObjects::LevelOrder>();
    order.fieldData["category_id"] = category;
    helpers.push_back(std::move(order));
    Grovik::CacheSearchCriteria chunks = Grovik::CacheSearchCriteria::Of<LevelChunk>();
    // Chunks name their category in "level_category_id", unlike levels and level orders, which use
    // "category_id".
    chunks.fieldData["level_category_id"] = category;
    helpers.push_back(std::move(chunks));

    // The callbacks go in the order error, server answer, cache answer. Each captures this, so the
    // object has to outlive the request for its answer to arrive.
    return ZorblitRequest::LevelRequest::GetLevels(
        options, std::move(hits), std::move(helpers),
        Guard(Grovik::ErrorCallback([this](const JsonTable& error) { GetLevelsFailedCallback(error); })),
        Guard(Grovik::ResponseCallback([this](const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
                                       { GetLevelsSuccessCallback(handler); })),
        Guard(Grovik::ResponseCallback([this](const std::shared_ptr<Grovik::ResponseObjectHandler>& handler)
                                       { CacheCallBack(handler); })));
}

void LevelServer::GetLevelsSuccessCallback(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler)
{
    if (m_delegate != nullptr)
    {
        m_delegate->GetLevelsSuccess(objHandler);
    }
}

void LevelServer::CacheCallBack(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler)
{
    if (m_delegate != nullptr)
    {
        m_delegate->GetLevelsSuccess(objHandler);
    }
}

void LevelServer::GetLevelsFailedCallback(const JsonTable& error)
{
    (void)error;
}
