#pragma once

#include "core/native/DeviceSettings.h"
#include "core/native/NativePlugins.h"

#include <optional>

namespace Core
{

// The device facts on Android, from the device-location plug-in.
class AndroidDeviceSettings : public DeviceSettings
{
public:
    static constexpr const char* CHINESE = "zh";
    static constexpr const char* TRADITIONAL = "Hant";
    static constexpr const char* TRADITIONAL_CHINESE = "zh_Hant";
    static constexpr const char* SIMPLIFIED_CHINESE = "zh_Hans";

    // One entry per installed keyboard whose locale names a known culture; a keyboard the
    // plug-in cannot describe is left out. Built once.
    const std::vector<InstalledKeyboard>& GetKeyboards() override;
    // "zh_Hant" or "zh_Hans" for Chinese, else language_COUNTRY ("en_GB") or the bare language.
    std::string GetLanguageCode() override;
    void RequestProductLocale(const std::string& productID) override;
    void RequestStoragePermision(const std::string& title, const std::string& body, const std::string& okay) override;
    bool HasStoragePermission() override;
    std::string GetRegion() override;

private:
    const Native::PluginClass& LocationClass();

    std::optional<Native::PluginClass> m_androidLocationCls;
};

} // namespace Core
