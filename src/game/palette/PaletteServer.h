#pragma once

#include "backend/BaseServer.h"
#include "backend/CacheSearchCriteria.h"
#include "core/JsonValue.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Grovik
{
class ResponseObjectHandler;
}

// The request object of the palettes: asks the backend (and the cache) for every palette of one
// document class with the palette order beside them, and hands every answer to its delegate.
// The delegate owns the request group when it is a request-owning component.
class PaletteServer : public Grovik::BaseServer
{
public:
    static constexpr int32_t CACHE_TIMEOUT_MS = 5000;

    class IDelegate
    {
    public:
        virtual ~IDelegate() = default;
        virtual void GetPaletteSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler) = 0;
        virtual void GetPaletteFail(const JsonTable& error) = 0;
    };

    explicit PaletteServer(IDelegate* myDelegate);

    // GET "palettes" with hits of the palette class T and the palette order as helper; answers the
    // request's queue key. When the cache already holds matching documents the delegate hears
    // them before this returns.
    template <class T>
    std::string GetPalettes()
    {
        return GetPalettes(std::make_shared<Grovik::CacheSearchCriteria>(Grovik::CacheSearchCriteria::Of<T>()));
    }
    std::string GetPalettes(std::shared_ptr<Grovik::CacheSearchCriteria> paletteSearch);

    IDelegate* GetDelegate() const { return m_delegate; }

private:
    IDelegate* m_delegate = nullptr;
};
