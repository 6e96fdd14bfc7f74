#pragma once

#include "ads/Provider.h"
#include "core/JsonValue.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Core::Analytics
{

// The static registry of analytics providers: every event, session call and user id goes to
// each registered provider in registration order; one provider's failure is swallowed and the
// others still get the call.
class Handler
{
public:
    // (Re)starts analytics for a user id (none when the backend player id is empty): flushes
    // the providers registered so far, empties the list, registers the built-in providers,
    // then hands them the user id and starts their session.
    static void Initialize(const std::optional<std::string>& userId);

    static void RegisterProvider(std::shared_ptr<Provider> provider);
    static const std::vector<std::shared_ptr<Provider>>& GetProviders();

    static void SetUserId(const std::optional<std::string>& userId);
    static void StartSession();
    static void FlushSession();

    // Offers the event to every provider that accepts its name. parameters may be null.
    static void LogEvent(const std::string& eventName, const JsonTable* parameters);

    // Whether the backend provider records every event of this player (true) or only the
    // mandatory ones (false).
    static void SetPlayerRecordGrovikAnalytics(bool recordAnalytics);

    static void EnableEvents(bool enabled);

    // Drops every provider and re-enables events (tests).
    static void ResetForTesting();
};

} // namespace Core::Analytics
