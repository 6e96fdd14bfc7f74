/*
 * Turns messages from the native app delegate into events that the rest of the program can
 * subscribe to. Init registers a handler per message name under this object's name; an arriving
 * message runs the matching _Broadcast method, which passes it to one of the two Relay helpers.
 * Relay drops a message whose event has no subscribers at that moment, and nothing is stored for
 * later. SetReadyForMessages announces readiness and then calls the plug-in's Start, while Init is
 * a separate step that it does not perform.
 */
#include "core/native/AppDelegateLoudspeaker.h"

#include "core/debugging/Debugger.h"

#include "platform/NativeBridge.h"
#include "platform/SceneObject.h"

using Core::Debugging::Debugger;
using Core::Debugging::SharedSystems;
using Core::Events::HubEvent;

namespace
{

// The event's type picks the overload: for an event without arguments the text is only a log line,
// while for a string event it is the payload given to subscribers.
void Relay(const HubEvent<>& event, const char* logLine = nullptr)
{
    if (!event.HasSubscribers())
    {
        return;
    }
    // Reached only when someone is subscribed, so an unheard message leaves no log line either.
    if (logLine != nullptr)
    {
        Debugger::Log(logLine, Debugger::WARNING, SharedSystems::OS_MESSAGES);
    }
    event.Send();
}

void Relay(const HubEvent<const std::string&>& event, const std::string& argument)
{
    if (event.HasSubscribers())
    {
        event.Send(argument);
    }
}

} // namespace

const Core::Native::PluginClass& AppDelegateLoudspeaker::AndroidCls()
{
    // Built on the first call and shared by all instances; later calls return the same object.
    static const Core::Native::PluginClass s_androidCls(Core::Native::NativePlugins::APP_LOUDSPEAKER);
    return s_androidCls;
}

void AppDelegateLoudspeaker::Init()
{
    using Method = void (AppDelegateLoudspeaker::*)(const std::string&);
    // Pairs each message name with the member that handles it. The names are plain strings the
    // compiler cannot check against the methods, so a renamed method keeps its old message name
    // unless the string is changed too. A new message needs a row here as well as a method.
    const std::pair<const char*, Method> methods[] = {
        {"_BroadcastUIApplicationDidRegisterForRemoteNotificationsNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationDidRegisterForRemoteNotificationsNotification},
        {"_BroadcastUIApplicationDidFailToRegisterForRemoteNotificationsNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationDidFailToRegisterForRemoteNotificationsNotification},
        {"_BroadcastUIApplicationDidReceiveRemoteNotificationNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationDidReceiveRemoteNotificationNotification},
        {"_BroadcastUIApplicationDidReceiveLocalNotificationNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationDidReceiveLocalNotificationNotification},
        {"_BroadcastUIApplicationDidOpenURL", &AppDelegateLoudspeaker::_BroadcastUIApplicationDidOpenURL},
        {"_BroadcastUIApplicationDidReceiveMemoryWarningNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationDidReceiveMemoryWarningNotification},
        {"_BroadcastUIApplicationSignificantTimeChangeNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationSignificantTimeChangeNotification},
        {"_BroadcastUIApplicationWillChangeStatusBarFrameNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationWillChangeStatusBarFrameNotification},
        {"_BroadcastUIApplicationWillChangeStatusBarOrientationNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationWillChangeStatusBarOrientationNotification},
        {"_BroadcastUIApplicationDidFinishLaunchingNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationDidFinishLaunchingNotification},
        {"_BroadcastUIApplicationDidBecomeActiveNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationDidBecomeActiveNotification},
        {"_BroadcastUIApplicationWillResignActiveNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationWillResignActiveNotification},
        {"_BroadcastUIApplicationWillTerminateNotification",
         &AppDelegateLoudspeaker::_BroadcastUIApplicationWillTerminateNotification},
    };
    for (const auto& entry : methods)
    {
        // Copied into a local so that the handler captures the member pointer by value; the table
        // itself is gone once Init returns.
        auto method = entry.second;
        // The handler also captures this object's address, so it must not run after the object is
        // destroyed. The object's name is read at this point, so it has to be final before Init
        // runs.
        Platform::NativeBridge::RegisterMessageHandler(
            Object()->Name(), entry.first, [this, method](const std::string& argument) { (this->*method)(argument); },
            this);
    }
}

void AppDelegateLoudspeaker::SetReadyForMessages()
{
    // The event goes out before the native call, so if Start throws, subscribers have already been
    // told.
    SendReadyToRecieveMessagesEvent();
    AndroidCls().CallStatic<void>("Start");
}

void AppDelegateLoudspeaker::SendReadyToRecieveMessagesEvent()
{
    Relay(ApplicationReadyToRecieveMessages);
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationDidRegisterForRemoteNotificationsNotification(
    const std::string& token)
{
    // The token is passed on unchanged, without a check for empty text.
    Relay(RegisteredForRemoteNotifications, token);
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationDidFailToRegisterForRemoteNotificationsNotification(
    const std::string&)
{
    // The message's text is dropped here: subscribers learn that registration failed, but not why.
    Relay(FailedToRegisterForRemoteNotifications);
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationDidReceiveRemoteNotificationNotification(
    const std::string& payload)
{
    Relay(ReceivedRemoteNotification, payload);
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationDidReceiveLocalNotificationNotification(const std::string&)
{
    // Unlike a remote notification, a local one is announced without its payload.
    Relay(ReceivedLocalNotification);
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationDidOpenURL(const std::string& url)
{
    Relay(OpenURL, url);
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationDidReceiveMemoryWarningNotification(const std::string&)
{
    // With a subscriber present, this is logged at warning level under the OS messages system
    // before the event is sent.
    Relay(ReceivedMemoryWarning, "Application received a memory warning");
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationSignificantTimeChangeNotification(const std::string&)
{
    Relay(SignificantTimeChange, "Application received a significant time change");
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationWillChangeStatusBarFrameNotification(const std::string&)
{
    Relay(WillChangeStatusBarFrame);
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationWillChangeStatusBarOrientationNotification(const std::string&)
{
    Relay(WillChangeStatusBarOrientation);
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationDidFinishLaunchingNotification(const std::string&)
{
    Relay(ApplicationDidFinishLaunching);
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationDidBecomeActiveNotification(const std::string&)
{
    Relay(ApplicationDidBecomeActive);
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationWillResignActiveNotification(const std::string&)
{
    Relay(ApplicationWillResignActive);
}

void AppDelegateLoudspeaker::_BroadcastUIApplicationWillTerminateNotification(const std::string&)
{
    // The log line is written before the subscribers run, so it does not depend on their
    // finishing.
    Relay(ApplicationWillTerminate, "Application will terminate");
}
