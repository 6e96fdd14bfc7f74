/*
 * Builds the game's two disk-cached GET requests and hands them to the shared queue. Each function
 * fills a fresh Request with method, endpoint and cache searches, then passes it on with the
 * options and the three callbacks, and returns the string that QueueWithOptions gives back. The
 * level request differs in its options type, which adds a category to the arguments.
 */
#include "game/requests/ZorblitRequests.h"

#include "backend/Server.h"

#include <memory>
#include <utility>

namespace ZorblitRequest
{

void LevelRequest::GetLevelOptions::UpdateArgs(JsonTable& args) const
{
    // The override extends the base arguments rather than replacing them; without this call only
    // the category would be set.
    Grovik::BaseOptions::UpdateArgs(args);
    args.Set("category_id", JsonValue(m_category));
}

std::string LevelRequest::GetLevels(const GetLevelOptions& options, Grovik::GrovikRequests::HitSearch hit,
                                    Grovik::GrovikRequests::HelperSearches helpers, Grovik::ErrorCallback error,
                                    Grovik::ResponseCallback success, Grovik::ResponseCallback cache)
{
    // The result is not used, so the call matters only for what Instance() itself does, and it
    // comes before anything is queued.
    Grovik::Server::Instance();
    auto request = std::make_shared<Grovik::Request>();
    request->method = "GET";
    request->endpoint = "zorblit/levels";
    // The searches arrive by value and are moved into the request, so hit and helpers must not be
    // read after this.
    request->hitCacheSearch = std::move(hit);
    request->helperCacheSearch = std::move(helpers);
    request->cacheToDisk = true;
    return Grovik::GrovikRequests::QueueWithOptions(request, options, std::move(error), std::move(success),
                                                    std::move(cache));
}

std::string PaletteRequest::GetPalettes(const Grovik::BaseOptions& options, Grovik::GrovikRequests::HitSearch hit,
                                        Grovik::GrovikRequests::HelperSearches helpers, Grovik::ErrorCallback error,
                                        Grovik::ResponseCallback success, Grovik::ResponseCallback cache)
{
    Grovik::Server::Instance();
    auto request = std::make_shared<Grovik::Request>();
    request->method = "GET";
    request->endpoint = "palettes";
    request->hitCacheSearch = std::move(hit);
    request->helperCacheSearch = std::move(helpers);
    request->cacheToDisk = true;
    return Grovik::GrovikRequests::QueueWithOptions(request, options, std::move(error), std::move(success),
                                                    std::move(cache));
}

} // namespace ZorblitRequest
