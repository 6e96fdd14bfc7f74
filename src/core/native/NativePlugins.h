#pragma once

#include "platform/NativeBridge.h"

#include <string>

namespace Core::Native
{

// The device plug-ins the game calls through the native bridge, by class name.
class NativePlugins
{
public:
    static constexpr const char* DEVICE_LOCATION = "com.zembraplugins.devicesettings.DeviceLocation";
    static constexpr const char* NETWORK_SETTINGS = "com.zembraplugins.networksettings.NetworkSettings";
    static constexpr const char* APP_LOUDSPEAKER = "com.zembraplugins.apploudspeaker.Broadcast";

    // Where the lifecycle plug-in sends its messages, and its memory-warning message.
    static constexpr const char* LOUDSPEAKER_OBJECT = "AppDelegateLoudspeaker";
    static constexpr const char* MEMORY_WARNING_MESSAGE = "_BroadcastUIApplicationDidReceiveMemoryWarningNotification";

    // Installs what each plug-in method answers on a device without the plug-ins (this build):
    // the fallback facts of a British English device without storage permission, a network
    // that is not in airplane mode, a lifecycle plug-in that, once started, passes the
    // application's memory warnings on as messages, and methods without a result that do
    // nothing. Answers a test installed first are kept.
    static void RegisterOffDeviceAnswers();
};

// The handle of one plug-in class: calls its static methods by name.
class PluginClass
{
public:
    explicit PluginClass(std::string className) : m_className(std::move(className)) {}

    const std::string& Name() const { return m_className; }

    template <class T>
    T CallStatic(const std::string& method, const Platform::NativeArgs& args = {}) const
    {
        NativePlugins::RegisterOffDeviceAnswers();
        return Platform::NativeBridge::Call<T>(m_className, method, args);
    }

private:
    std::string m_className;
};

} // namespace Core::Native
