/*
 * Requests the postcard documents and passes both the cached and the fresh answer to the same
 * delegate method, so one request can call the delegate twice and it must tolerate repeated
 * documents.
 */
#include "services/PostcardServer.h"

#include "services/PostcardData.h"

#include "backend/BaseOptions.h"
#include "backend/CacheSearchCriteria.h"
#include "backend/RequestBaseBehaviour.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/requests/GrovikRequests.h"

#include <utility>

// The cast gives null when the delegate is not also a RequestBaseBehaviour, and the base class
// then receives null.
PostcardServer::PostcardServer(IDelegate* myDelegate)
    : BaseServer(dynamic_cast<Grovik::RequestBaseBehaviour*>(myDelegate)), m_delegate(myDelegate)
{
}

std::string PostcardServer::GetPostcards()
{
    Grovik::BaseOptions options;
    options.cacheTimeOut = CACHE_TIMEOUT_MS;
    options.requestGroupId = GetRequestGroup();
    auto hits = std::make_shared<Grovik::CacheSearchCriteria>(Grovik::CacheSearchCriteria::Of<GrovikObjects::PostcardData>());
    const auto answer = [this](const std::shared_ptr<Grovik::ResponseObjectHandler>& reply) {
        if (m_delegate != nullptr)
        {
            m_delegate->GetPostcardsSuccess(reply);
        }
    };
    return Grovik::GrovikRequests::PostcardsRequest::GetPostcards(
        options, std::move(hits), Guard(Grovik::ErrorCallback([](const JsonTable&) {})),
        Guard(Grovik::ResponseCallback(answer)), Guard(Grovik::ResponseCallback(answer)));
}
