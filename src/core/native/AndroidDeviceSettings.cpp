/*
 * Answers questions about keyboards, language, country and storage permission through static calls
 * on one plug-in class, whose handle is made on first use and kept. The keyboard list is cached
 * too, while the other answers are fetched on each call. Keyboard locales are normalised to
 * dashes, language codes to underscores.
 */
#include "core/native/AndroidDeviceSettings.h"

#include "core/native/CultureInfo.h"

#include <algorithm>

namespace Core
{

const Native::PluginClass& AndroidDeviceSettings::LocationClass()
{
    if (!m_androidLocationCls)
    {
        m_androidLocationCls.emplace(Native::NativePlugins::DEVICE_LOCATION);
    }
    return *m_androidLocationCls;
}

const std::vector<DeviceSettings::InstalledKeyboard>& AndroidDeviceSettings::GetKeyboards()
{
    if (m_keyboardsBuilt)
    {
        return m_keyboards;
    }
    // Called before the flag is set, so if it throws, the list still counts as unbuilt and the
    // next request tries again.
    int count = LocationClass().CallStatic<int>("GetNumKeyboards");
    m_keyboards.clear();
    m_keyboardsBuilt = true;
    for (int i = 0; i < count; ++i)
    {
        try
        {
            std::string locale = LocationClass().CallStatic<std::string>("GetKeyboardLanguage", {i});
            std::replace(locale.begin(), locale.end(), '_', '-');
            if (locale.empty())
            {
                continue;
            }
            std::optional<Native::CultureInfo> culture = Native::CultureInfo::Find(locale);
            if (!culture)
            {
                continue;
            }
            // Regional cultures take their parent's name, so two regions under one parent share a
            // display name while their locales stay distinct.
            std::string displayName = culture->IsNeutral() ? culture->NativeName() : culture->Parent().NativeName();
            m_keyboards.push_back(InstalledKeyboard{locale, displayName});
        }
        catch (const Platform::NativeCallError&)
        {
            // This keyboard cannot be described; the others still can.
        }
    }
    return m_keyboards;
}

std::string AndroidDeviceSettings::GetLanguageCode()
{
    std::string code = LocationClass().CallStatic<std::string>("GetLanguageCode");
    // Chinese is told apart by script and loses its region: "zh-Hant-TW" gives "zh_Hant", and
    // plain "zh" gives "zh_Hans".
    if (code.find(CHINESE) != std::string::npos)
    {
        return code.find(TRADITIONAL) != std::string::npos ? TRADITIONAL_CHINESE : SIMPLIFIED_CHINESE;
    }
    size_t dash = code.find('-');
    if (dash == std::string::npos)
    {
        return code;
    }
    size_t second = code.find('-', dash + 1);
    // Keeps only the part between the first two dashes: in "de-DE-1996" they are at 2 and 5, so
    // the length is 5 - 2 - 1 = 2 and the result is "de_DE".
    std::string country = code.substr(dash + 1, second == std::string::npos ? std::string::npos : second - dash - 1);
    return code.substr(0, dash) + "_" + country;
}

void AndroidDeviceSettings::RequestProductLocale(const std::string& productID)
{
    (void)productID;
    std::string country = LocationClass().CallStatic<std::string>("GetCountry");
    SendRecievedCountryCodeEvent(country);
}

void AndroidDeviceSettings::RequestStoragePermision(const std::string& title, const std::string& body,
                                                    const std::string& okay)
{
    LocationClass().CallStatic<void>("RequestWriteExternalStoragePermission", {title, body, okay});
}

bool AndroidDeviceSettings::HasStoragePermission()
{
    return LocationClass().CallStatic<bool>("CheckWriteExternalPermission");
}

std::string AndroidDeviceSettings::GetRegion()
{
    return LocationClass().CallStatic<std::string>("GetCountry");
}

} // namespace Core
