#pragma once

#include <functional>
#include <string>

namespace Platform
{

// The device's advertising identifier and whether the player allows tracking with it. The
// answer may come later than the request; this build's devices have no advertising identifier
// and answer at once with tracking disabled. A source can be installed for a device that has one.
class AdvertisingIdentifier
{
public:
    // (identifier, tracking enabled, error text: empty when the identifier was read)
    using Answer = std::function<void(const std::string&, bool, const std::string&)>;
    using Source = std::function<void(Answer)>;

    // Asks the installed source; the answer runs on the main thread.
    static void Request(Answer answer);
    // Replaces the source; an empty source restores the built-in one.
    static void SetSource(Source source);
};

} // namespace Platform
