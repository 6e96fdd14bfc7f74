#pragma once

#include <functional>
#include <string>

namespace Platform
{

// The device's advertising identifier and whether the player allows tracking with it.
//
// The built-in source answers on a later frame, as a device's does: the identifier is one
// random id per install, kept in the shared credential store under STORE_KEY (made on the first
// request), with the device's tracking permission (on unless SetTrackingEnabled turned it off).
// Without an open credential store, or while a failure is set, it answers an empty id, tracking
// off and the error text. A source can be installed in its place (a device that has its own).
//
// Answers run on the main thread, from the engine's routines: a request made just before the
// engine is reset is never answered.
class AdvertisingIdentifier
{
public:
    // (identifier, tracking enabled, error text: empty when the identifier was read)
    using Answer = std::function<void(const std::string&, bool, const std::string&)>;
    using Source = std::function<void(Answer)>;

    static constexpr const char* STORE_KEY = "advertising_identifier";

    // Asks the installed source; the answer runs on the main thread.
    static void Request(Answer answer);
    // Replaces the source; an empty source restores the built-in one.
    static void SetSource(Source source);

    // The built-in source's tracking permission (on by default).
    static void SetTrackingEnabled(bool enabled);
    static bool TrackingEnabled();
    // While not empty, the built-in source fails with this text.
    static void SetFailure(std::string error);
    // Tracking on, no failure, the built-in source.
    static void ResetForTesting();
};

} // namespace Platform
