#pragma once

#include "backend/BaseServer.h"
#include "core/JsonValue.h"

#include <memory>
#include <string>

namespace Grovik
{
class ResponseObjectHandler;
}

namespace GrovikServer
{

// The request object of the product catalogue: GET "products", cached to disk, with the
// product categories as helper objects; each answer goes to the delegate. A delegate that is a
// request-owning component also owns the request.
class ProductServer : public Grovik::BaseServer
{
public:
    class IDelegate
    {
    public:
        virtual ~IDelegate() = default;
        virtual void GetProductsCacheSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) = 0;
        virtual void GetProductsSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler) = 0;
        virtual void GetProductsFail() = 0;
    };

    explicit ProductServer(IDelegate* delegate);

    // A cached catalogue reaches GetProductsCacheSuccess before this returns; the reply
    // reaches GetProductsSuccess.
    std::string GetProducts(int cacheTime);

    void GetProductsCacheSuccessCallback(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler);
    void GetProductsSuccessCallback(const std::shared_ptr<Grovik::ResponseObjectHandler>& handler);
    void GetProductsFailCallback(const JsonTable& error);

private:
    IDelegate* m_delegate = nullptr;
};

} // namespace GrovikServer
