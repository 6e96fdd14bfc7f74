#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace Core::GDPR
{

class GDPRServer;

// One consent id's answer in the save-data store (bucket "GDPR"): "agreed_" + id holds 1 or 0
// (absent: unanswered) and "time_agreed_" + id the epoch milliseconds of the answer (absent, or
// 0 once the backend revoked it).
struct StoredConsent
{
    static constexpr const char* AGREED_KEY = "agreed_";
    static constexpr const char* TIME_AGREED_KEY = "time_agreed_";

    // The stored answer, or none.
    static std::optional<bool> Answer(const std::string& consentId);
    // The stored time of the answer; 0 when absent.
    static int64_t Time(const std::string& consentId);
    // Stores the answer and its time and saves the store at once, without a cloud copy.
    static void Store(const std::string& consentId, bool agreed, int64_t time);

    // A player's answer to the consent question of a version: stored at the current time and
    // recorded on the backend through server. A version that is empty is not a consent id:
    // nothing is stored or sent (logged) and the answer is false.
    static bool Give(GDPRServer& server, const std::string& version, bool agreed);
};

} // namespace Core::GDPR
