#pragma once

#include "core/events/HubEvent.h"

#include <string>
#include <vector>

namespace Core
{

// The facts about the device that only the platform knows: language, country, installed
// keyboards, storage permission. This base answers for every platform without a variant of
// its own: a British English device without storage permission.
class DeviceSettings
{
public:
    struct InstalledKeyboard
    {
        std::string languageID;          // a culture name with "-" ("en-GB")
        std::string languageDisplayName; // the language's native name
    };

    using RecievedCountryCodeDelegate = Events::HubEvent<const std::string&>::Handler;
    using RecievedCountryCodeNetworkDelegate = Events::HubEvent<const std::string&>::Handler;

    // The country code, from the device's product locale.
    static inline Events::HubEvent<const std::string&> RecievedCountryCode;
    // The country code, from the network (never raised in this game).
    static inline Events::HubEvent<const std::string&> RecievedCountryCodeNetwork;

    virtual ~DeviceSettings() = default;

    // Built on the first call, then the same list.
    virtual const std::vector<InstalledKeyboard>& GetKeyboards();
    virtual std::string GetLanguageCode();
    // Raises RecievedCountryCode with the country before it returns; productID is not used.
    virtual void RequestProductLocale(const std::string& productID);
    virtual void RequestCountryCodeFromNetwork();
    virtual void RequestStoragePermision(const std::string& title, const std::string& body, const std::string& okay);
    virtual bool HasStoragePermission();
    virtual float OSVersionNumberAsFloat();
    virtual std::string ShortOSVersionNumber();
    virtual std::string GetRegion();

    static void SendRecievedCountryCodeEvent(const std::string& code);
    static void SendRecievedCountryCodeNetworkEvent(const std::string& code);

protected:
    std::vector<InstalledKeyboard> m_keyboards;
    bool m_keyboardsBuilt = false;
};

} // namespace Core
