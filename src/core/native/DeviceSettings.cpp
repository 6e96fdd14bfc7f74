/*
 * Gives fixed answers to the device questions and passes country codes on to subscribers. The
 * product locale request answers through its event during the call, so a handler has to be
 * subscribed beforehand.
 */
#include "core/native/DeviceSettings.h"

namespace Core
{

const std::vector<DeviceSettings::InstalledKeyboard>& DeviceSettings::GetKeyboards()
{
    // The flag decides, not the list's size, so even an empty list would count as built.
    if (!m_keyboardsBuilt)
    {
        m_keyboardsBuilt = true;
        m_keyboards = {InstalledKeyboard{"en-GB", "English"}};
    }
    return m_keyboards;
}

std::string DeviceSettings::GetLanguageCode()
{
    // Uses an underscore, unlike the keyboard's "en-GB"; CultureInfo::Find does not accept this
    // form.
    return "en_GB";
}

void DeviceSettings::RequestProductLocale(const std::string& productID)
{
    (void)productID;
    SendRecievedCountryCodeEvent("GB");
}

// Raises no event, so a caller must not wait for an answer.
void DeviceSettings::RequestCountryCodeFromNetwork()
{
}

void DeviceSettings::RequestStoragePermision(const std::string& title, const std::string& body,
                                             const std::string& okay)
{
    (void)title;
    (void)body;
    (void)okay;
}

bool DeviceSettings::HasStoragePermission()
{
    return false;
}

float DeviceSettings::OSVersionNumberAsFloat()
{
    return 0.0f;
}

std::string DeviceSettings::ShortOSVersionNumber()
{
    return {};
}

std::string DeviceSettings::GetRegion()
{
    return {};
}

void DeviceSettings::SendRecievedCountryCodeEvent(const std::string& code)
{
    if (RecievedCountryCode.HasSubscribers())
    {
        RecievedCountryCode.Send(code);
    }
}

void DeviceSettings::SendRecievedCountryCodeNetworkEvent(const std::string& code)
{
    if (RecievedCountryCodeNetwork.HasSubscribers())
    {
        RecievedCountryCodeNetwork.Send(code);
    }
}

} // namespace Core
