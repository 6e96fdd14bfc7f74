#pragma once

#include "backend/BaseServer.h"
#include "core/JsonValue.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Grovik
{
class ResponseObjectHandler;
}

// The request object of the level domain: asks the backend for the levels of one category,
// with the category's level order and chunks as helper objects, and hands every answer (from
// the cache or from the server) to its delegate. The delegate is the request owner when it is a
// request-owning component.
class LevelServer : public Grovik::BaseServer
{
public:
    static constexpr int32_t CACHE_TIMEOUT_MS = 5000;

    class IDelegate
    {
    public:
        virtual ~IDelegate() = default;
        virtual void GetLevelsSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler) = 0;
        virtual void GetLevelsFail(const JsonTable& error) = 0;
    };

    explicit LevelServer(IDelegate* myDelegate);

    // GET "zorblit/levels" for the category; answers the request's queue key. When the cache
    // already holds matching documents the delegate hears them before this returns.
    std::string GetLevels(const std::string& category);

    // Both reach the delegate's GetLevelsSuccess.
    void GetLevelsSuccessCallback(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler);
    void CacheCallBack(const std::shared_ptr<Grovik::ResponseObjectHandler>& objHandler);
    // A failed fetch changes nothing: the delegate is not told.
    void GetLevelsFailedCallback(const JsonTable& error);

    IDelegate* GetDelegate() const { return m_delegate; }

private:
    IDelegate* m_delegate = nullptr;
};
