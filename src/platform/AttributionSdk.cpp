/*
 * Keeps one instance per app key in a process-wide map that GetInstance fills on demand. Connect
 * only counts and logs, and TotalConnects adds up the counts of the instances now in the map.
 */
#include "platform/AttributionSdk.h"

#include "platform/Log.h"

#include <map>

namespace Platform
{

namespace
{

std::map<std::string, std::unique_ptr<AttributionSdk>>& Instances()
{
    static std::map<std::string, std::unique_ptr<AttributionSdk>> instances;
    return instances;
}

} // namespace

bool AttributionSdk::IsValidKey(const std::string& apiKey)
{
    if (apiKey.size() != 32)
    {
        return false;
    }
    for (const char c : apiKey)
    {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
        {
            return false;
        }
    }
    return true;
}

AttributionSdk* AttributionSdk::GetInstance(const std::string& apiKey)
{
    if (!IsValidKey(apiKey))
    {
        // The key itself stays out of the log.
        Log::Error("Attribution: the app key is not 32 upper-case letters and digits");
        return nullptr;
    }
    // Creates an empty slot for a new key, filled just below. The key was checked first, so a
    // malformed one never leaves a null entry for TotalConnects to dereference.
    std::unique_ptr<AttributionSdk>& instance = Instances()[apiKey];
    if (!instance)
    {
        instance = std::make_unique<AttributionSdk>(apiKey);
    }
    return instance.get();
}

void AttributionSdk::Connect()
{
    ++m_connects;
    Log::Info("Attribution: connect " + std::to_string(m_connects));
}

int AttributionSdk::TotalConnects()
{
    int total = 0;
    for (const auto& entry : Instances())
    {
        total += entry.second->ConnectCount();
    }
    return total;
}

void AttributionSdk::ResetForTesting()
{
    // Destroys the instances, so pointers obtained from GetInstance before this must not be used
    // again.
    Instances().clear();
}

} // namespace Platform
