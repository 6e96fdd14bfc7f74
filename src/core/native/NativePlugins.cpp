/*
 * Installs the answers the plug-in classes give in this build and links memory warnings to the
 * message system. PluginClass::CallStatic runs the registration before every call, so it has to
 * stand being repeated. Starting the lifecycle plug-in is what attaches the listener, whose handle
 * is the one piece of state kept here.
 */
#include "core/native/NativePlugins.h"

#include "platform/App.h"

namespace Core::Native
{

namespace
{

// The lifecycle plug-in of this build: once started it turns the application's memory
// warnings into the message a device sends.
uint64_t& MemoryWarningListener()
{
    // Stays 0 until the first start.
    static uint64_t handle = 0;
    return handle;
}

Platform::NativeValue StartLoudspeaker(const Platform::NativeArgs&)
{
    // The earlier listener goes first, so a second "Start" still leaves one listener and one
    // message for each warning.
    Platform::App::RemoveMemoryWarningListener(MemoryWarningListener());
    MemoryWarningListener() = Platform::App::AddMemoryWarningListener([] {
        // Object and method are found by name, so both constants must match what the loudspeaker
        // registers.
        Platform::NativeBridge::SendMessage(NativePlugins::LOUDSPEAKER_OBJECT, NativePlugins::MEMORY_WARNING_MESSAGE);
    });
    return {};
}

} // namespace

using Platform::NativeArgs;
using Platform::NativeBridge;
using Platform::NativeValue;

void NativePlugins::RegisterOffDeviceAnswers()
{
    auto nothing = [](const NativeArgs&) -> NativeValue { return {}; };

    NativeBridge::SetDefaultResponder(DEVICE_LOCATION, "GetCountry",
                                      [](const NativeArgs&) -> NativeValue { return std::string("GB"); });
    NativeBridge::SetDefaultResponder(DEVICE_LOCATION, "GetLanguageCode",
                                      [](const NativeArgs&) -> NativeValue { return std::string("en-GB"); });
    // With a count of 1, the keyboard answer below can ignore its arguments.
    NativeBridge::SetDefaultResponder(DEVICE_LOCATION, "GetNumKeyboards",
                                      [](const NativeArgs&) -> NativeValue { return 1; });
    NativeBridge::SetDefaultResponder(DEVICE_LOCATION, "GetKeyboardLanguage",
                                      [](const NativeArgs&) -> NativeValue { return std::string("en_GB"); });
    NativeBridge::SetDefaultResponder(DEVICE_LOCATION, "CheckWriteExternalPermission",
                                      [](const NativeArgs&) -> NativeValue { return false; });
    NativeBridge::SetDefaultResponder(DEVICE_LOCATION, "RequestWriteExternalStoragePermission", nothing);

    // The answer is the text "false", not a bool, so callers must ask for a string.
    NativeBridge::SetDefaultResponder(NETWORK_SETTINGS, "isAirplaneModeOn",
                                      [](const NativeArgs&) -> NativeValue { return std::string("false"); });

    NativeBridge::SetDefaultResponder(APP_LOUDSPEAKER, "Start", &StartLoudspeaker);
}

} // namespace Core::Native
