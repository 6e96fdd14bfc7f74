#pragma once

#include "core/MonoSingleton.h"
#include "core/events/HubEvent.h"
#include "core/native/NativePlugins.h"

#include <string>

// Carries application-level notifications of the native side into the game: the push token,
// received notifications, an URL the app was opened with, memory warnings, time and status-bar
// changes and the application's activation states. The native side sends each as a message to
// a method of this singleton's object ("AppDelegateLoudspeaker"); each message re-raises its
// event for whoever subscribed. No namespace: the object's name is the type's name.
class AppDelegateLoudspeaker : public Core::MonoSingleton<AppDelegateLoudspeaker>
{
public:
    using RegisteredForRemoteNotificationsDelegate = Core::Events::HubEvent<const std::string&>::Handler;
    using FailedToRegisterForRemoteNotificationsDelegate = Core::Events::HubEvent<>::Handler;
    using ReceivedRemoteNotificationDelegate = Core::Events::HubEvent<const std::string&>::Handler;
    using ReceivedLocalNotificationDelegate = Core::Events::HubEvent<>::Handler;
    using OpenedURLDelegate = Core::Events::HubEvent<const std::string&>::Handler;
    using ReceivedMemoryWarningDelegate = Core::Events::HubEvent<>::Handler;
    using SignificantTimeChangeDelegate = Core::Events::HubEvent<>::Handler;
    using WillChangeStatusBarFrameDelegate = Core::Events::HubEvent<>::Handler;
    using WillChangeStatusBarOrientationDelegate = Core::Events::HubEvent<>::Handler;
    using ApplicationDidFinishLaunchingDelegate = Core::Events::HubEvent<>::Handler;
    using ApplicationDidBecomeActiveDelegate = Core::Events::HubEvent<>::Handler;
    using ApplicationWillResignActiveDelegate = Core::Events::HubEvent<>::Handler;
    using ApplicationWillTerminateDelegate = Core::Events::HubEvent<>::Handler;
    using ApplicationReadyToRecieveMessagesDelegate = Core::Events::HubEvent<>::Handler;

    static inline Core::Events::HubEvent<const std::string&> RegisteredForRemoteNotifications;
    static inline Core::Events::HubEvent<> FailedToRegisterForRemoteNotifications;
    static inline Core::Events::HubEvent<const std::string&> ReceivedRemoteNotification;
    static inline Core::Events::HubEvent<> ReceivedLocalNotification;
    static inline Core::Events::HubEvent<const std::string&> OpenURL;
    static inline Core::Events::HubEvent<> ReceivedMemoryWarning;
    static inline Core::Events::HubEvent<> SignificantTimeChange;
    static inline Core::Events::HubEvent<> WillChangeStatusBarFrame;
    static inline Core::Events::HubEvent<> WillChangeStatusBarOrientation;
    static inline Core::Events::HubEvent<> ApplicationDidFinishLaunching;
    static inline Core::Events::HubEvent<> ApplicationDidBecomeActive;
    static inline Core::Events::HubEvent<> ApplicationWillResignActive;
    static inline Core::Events::HubEvent<> ApplicationWillTerminate;
    static inline Core::Events::HubEvent<> ApplicationReadyToRecieveMessages;

    // The lifecycle plug-in's class, made on first use and kept.
    static const Core::Native::PluginClass& AndroidCls();

    // Raises ApplicationReadyToRecieveMessages, then starts the plug-in, which may send messages
    // from then on. Once per run.
    void SetReadyForMessages();

    // The message methods the native side calls by name; each raises its event when it has
    // subscribers. Those without an argument ignore any text sent with them.
    void _BroadcastUIApplicationDidRegisterForRemoteNotificationsNotification(const std::string& token);
    void _BroadcastUIApplicationDidFailToRegisterForRemoteNotificationsNotification(const std::string& unused = {});
    void _BroadcastUIApplicationDidReceiveRemoteNotificationNotification(const std::string& payload);
    void _BroadcastUIApplicationDidReceiveLocalNotificationNotification(const std::string& unused = {});
    void _BroadcastUIApplicationDidOpenURL(const std::string& url);
    void _BroadcastUIApplicationDidReceiveMemoryWarningNotification(const std::string& unused = {});
    void _BroadcastUIApplicationSignificantTimeChangeNotification(const std::string& unused = {});
    void _BroadcastUIApplicationWillChangeStatusBarFrameNotification(const std::string& unused = {});
    void _BroadcastUIApplicationWillChangeStatusBarOrientationNotification(const std::string& unused = {});
    void _BroadcastUIApplicationDidFinishLaunchingNotification(const std::string& unused = {});
    void _BroadcastUIApplicationDidBecomeActiveNotification(const std::string& unused = {});
    void _BroadcastUIApplicationWillResignActiveNotification(const std::string& unused = {});
    void _BroadcastUIApplicationWillTerminateNotification(const std::string& unused = {});

    static void SendReadyToRecieveMessagesEvent();

protected:
    // Registers the message methods under the object's name.
    void Init() override;
};
