/*
 * Declares the GET calls for levels and palettes as static functions, so callers need no object.
 * They pass cache searches and callbacks by value and receive the string returned by the request
 * queue.
 */
#pragma once

#include "backend/requests/GrovikRequests.h"

#include <string>

// The game's own endpoints.
namespace ZorblitRequest
{

class LevelRequest
{
public:
    class GetLevelOptions : public Grovik::BaseOptions
    {
    public:
        // Being explicit, it keeps a plain string from silently turning into options in a
        // GetLevels call.
        explicit GetLevelOptions(std::string category) : m_category(std::move(category)) {}
        // "category_id": the category.
        void UpdateArgs(JsonTable& args) const override;

        // UpdateArgs reads this when the arguments are built, so a change made before then is what
        // gets sent.
        std::string m_category;
    };

    // GET "zorblit/levels", cached to disk.
    static std::string GetLevels(const GetLevelOptions& options, Grovik::GrovikRequests::HitSearch hit,
                                 Grovik::GrovikRequests::HelperSearches helpers, Grovik::ErrorCallback error,
                                 Grovik::ResponseCallback success, Grovik::ResponseCallback cache);
};

class PaletteRequest
{
public:
    // GET "palettes", cached to disk.
    static std::string GetPalettes(const Grovik::BaseOptions& options, Grovik::GrovikRequests::HitSearch hit,
                                   Grovik::GrovikRequests::HelperSearches helpers, Grovik::ErrorCallback error,
                                   Grovik::ResponseCallback success, Grovik::ResponseCallback cache);
};

} // namespace ZorblitRequest
