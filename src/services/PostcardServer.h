#pragma once

#include "backend/BaseServer.h"
#include "core/JsonValue.h"

#include <memory>
#include <string>

namespace Grovik
{
class ResponseObjectHandler;
}

// The postcards' backend adapter: GET "/postcards" (kept on disk, its postcard hits only),
// whose cached and fresh answers both go to the delegate's success. A failed request changes
// nothing: the delegate's failure is never called.
class PostcardServer : public Grovik::BaseServer
{
public:
    static constexpr int CACHE_TIMEOUT_MS = 5000;

    class IDelegate
    {
    public:
        virtual ~IDelegate() = default;
        virtual void GetPostcardsSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& reply) = 0;
        virtual void GetPostcardsFail(const JsonTable& error) = 0;
    };

    explicit PostcardServer(IDelegate* myDelegate);

    // Answers the queue key.
    std::string GetPostcards();

private:
    IDelegate* m_delegate;
};
