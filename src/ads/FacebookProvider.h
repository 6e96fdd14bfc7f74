#pragma once

#include "ads/Provider.h"

namespace Core::Analytics
{

// The social-network provider ("Facebook"): events become app events of the social-network
// SDK, with the parameter table as a dictionary (by name alone when the table cannot be
// converted). It hands events to a third party, so it forwards them only while the consent
// manager allows tracking, and only once the SDK reports itself initialised; what it does not
// forward is dropped, not queued. Sessions, errors and timed events are not reported.
class FacebookProvider : public Provider
{
public:
    static constexpr const char* NAME = "Facebook";

    FacebookProvider() : Provider(std::string(NAME)) {}

    void StartSession() override {}
    void FlushSession() override {}
    void LogAdEventInternal(const std::string& eventName) override;
    void LogEventInternal(const std::string& eventName, const JsonTable* parameters) override;
    void LogErrorEventInternal(const std::string&, const std::string&) override {}
    void StartTimedEventInternal(const std::string&, const JsonTable*) override {}
    void StopTimedEventInternal(const std::string&) override {}

private:
    static bool CanForward();
};

} // namespace Core::Analytics
