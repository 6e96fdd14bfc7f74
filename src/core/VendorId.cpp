#include "core/VendorId.h"

#include "core/Date.h"
#include "core/savedata/SaveDataManager.h"
#include "core/utils/StringExtensions.h"

#include "platform/NativeBridge.h"

#include <charconv>
#include <random>

namespace Core
{

namespace
{

// A random number in [0, 1] as text, from the system's entropy source: the shared game
// generator is seeded and would repeat between installs.
std::string RandomFraction()
{
    std::random_device device;
    std::uniform_real_distribution<float> distribution(0.0f, 1.0f);
    float value = distribution(device);
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

} // namespace

std::string VendorId::get()
{
    std::string stored = Utils::SaveDataManager::GetString(VENDOR_ID_KEY, "");
    if (!stored.empty())
    {
        return stored;
    }
    std::string device = Platform::NativeBridge::DeviceUniqueIdentifier();
    std::string id;
    if (device == "n/a")
    {
        std::string seed = std::to_string(Utils::Date::GetEpochTimeMills()) + RandomFraction();
        id = std::string(FALLBACK_PREFIX) + Utils::StringExtensions::CalculateMD5Hash(seed);
    }
    else
    {
        id = Utils::StringExtensions::CalculateMD5Hash(device);
    }
    Utils::SaveDataManager::SetString(VENDOR_ID_KEY, id);
    return id;
}

} // namespace Core
