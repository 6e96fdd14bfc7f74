/*
 * Keeps the process's single SDK, creating the simulated one on first use; SetCurrent destroys the
 * previous one, so references from Current must not be held across it.
 */
#include "platform/MediationSdk.h"

#include "platform/SimulatedMediationSdk.h"

namespace Platform
{

namespace
{

std::unique_ptr<MediationSdk>& CurrentSdk()
{
    static std::unique_ptr<MediationSdk> sdk;
    return sdk;
}

} // namespace

MediationSdk& MediationSdk::Current()
{
    std::unique_ptr<MediationSdk>& sdk = CurrentSdk();
    if (!sdk)
    {
        sdk = std::make_unique<SimulatedMediationSdk>();
    }
    return *sdk;
}

void MediationSdk::SetCurrent(std::unique_ptr<MediationSdk> sdk)
{
    CurrentSdk() = std::move(sdk);
}

} // namespace Platform
