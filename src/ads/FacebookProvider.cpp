/*
 * Forwards events to the social-network SDK after checking, event by event, that the SDK is ready
 * and consent permits tracking. The parameter table is converted value by value into the SDK's own
 * variant type; if that fails, the event still goes out without parameters. Nothing is stored
 * here, so a refused event is gone.
 */
#include "ads/FacebookProvider.h"

#include "platform/SocialSdk.h"
#include "services/GDPRManager.h"

#include <optional>
#include <stdexcept>

namespace Core::Analytics
{

namespace
{

using Platform::SocialSdk;

SocialSdk::AppEventValue SdkValue(const JsonValue& value)
{
    // There is no default label, so a kind without a case also ends in the throw below.
    switch (value.GetKind())
    {
    case JsonValue::Kind::Null:
        return std::monostate{};
    case JsonValue::Kind::Bool:
        return value.AsBool();
    case JsonValue::Kind::Int:
        return value.AsInt();
    case JsonValue::Kind::Long:
        return value.AsLong();
    case JsonValue::Kind::Float:
        return value.AsFloat();
    case JsonValue::Kind::Double:
        return value.AsDouble();
    case JsonValue::Kind::String:
        return value.AsString();
    case JsonValue::Kind::List:
    case JsonValue::Kind::Table:
        break;
    }
    throw std::invalid_argument("no app-event form for a list or a table");
}

std::optional<SocialSdk::AppEventParameters> SdkParameters(const JsonTable& parameters)
{
    try
    {
        SocialSdk::AppEventParameters converted;
        for (const auto& [name, value] : parameters)
        {
            converted[name] = SdkValue(value);
        }
        return converted;
    }
    catch (const std::invalid_argument&)
    {
        // One list or table value gives up the whole dictionary, not just that entry. Other
        // exceptions pass on to Handler, which logs them.
        return std::nullopt;
    }
}

} // namespace

bool FacebookProvider::CanForward()
{
    if (!SocialSdk::IsInitialized())
    {
        return false;
    }
    // Tested before Instance() is asked for, so the consent manager is not fetched before it is
    // initialised or during shutdown.
    if (!GDPR::GDPRManager::IsInitialised() || GDPR::GDPRManager::IsQuittingType())
    {
        return false;
    }
    GDPR::GDPRManager* consent = GDPR::GDPRManager::Instance();
    return consent != nullptr && consent->CanTrack();
}

void FacebookProvider::LogAdEventInternal(const std::string& eventName)
{
    if (CanForward())
    {
        SocialSdk::LogAppEvent(eventName);
    }
}

void FacebookProvider::LogEventInternal(const std::string& eventName, const JsonTable* parameters)
{
    if (!CanForward())
    {
        return;
    }
    if (parameters == nullptr)
    {
        SocialSdk::LogAppEvent(eventName);
        return;
    }
    // An empty table is not the null case above: it is sent as an empty dictionary.
    SocialSdk::LogAppEvent(eventName, std::nullopt, SdkParameters(*parameters));
}

} // namespace Core::Analytics
