#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace Platform
{

// The scheduler's built-in small icons.
enum class NotificationIcon
{
    Bell,
    Star,
    Clock,
};

const char* NotificationIconName(NotificationIcon icon);

struct NotificationColor
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    bool operator==(const NotificationColor& other) const = default;
};

// One scheduled notification.
struct LocalNotification
{
    int id = 0;
    int64_t delaySeconds = 0;
    std::string title;
    std::string body;
    NotificationIcon icon = NotificationIcon::Bell;
    NotificationColor iconColor;
    bool silent = false;
    int64_t scheduledAtMs = 0; // wall clock, epoch milliseconds
    int64_t fireAtMs = 0;      // scheduledAtMs + delaySeconds * 1000
};

// The device's local-notification scheduler. This build has no notification service: the
// scheduler keeps what is pending and what was cancelled, and lists the pending notifications
// in the data folder (scheduled_notifications.json, rewritten whole, through a temporary file,
// on every change), so a person can see what the game scheduled and a later run finds what an
// earlier run left pending.
//
// Main thread only.
class LocalNotificationScheduler
{
public:
    static constexpr const char* FILE_NAME = "scheduled_notifications.json";

    // Opens the listing at file; a listing left by an earlier run is read back. An unreadable
    // listing is kept aside as <file>.unreadable and the scheduler starts empty.
    explicit LocalNotificationScheduler(std::filesystem::path file);

    // Schedules a notification delaySeconds from now (a negative delay counts as 0) and answers
    // its id (ids are positive and not reused, also across runs).
    int Schedule(int64_t delaySeconds, const std::string& title, const std::string& body, NotificationIcon icon,
                 const NotificationColor& iconColor, bool silent);
    // Answers false when no pending notification has that id.
    bool Cancel(int id);
    void CancelAll();

    const std::vector<LocalNotification>& Pending() const { return m_pending; }
    // Ids cancelled by this scheduler, in order (CancelAll adds every pending id).
    const std::vector<int>& Cancelled() const { return m_cancelled; }
    const std::filesystem::path& File() const { return m_file; }

    // The app's scheduler, listing in the data folder (App::DataPath()), opened on first use.
    static LocalNotificationScheduler& Shared();
    // Drops the shared scheduler; the next Shared() reads the listing again, as a new run would.
    static void ResetShared();

private:
    void Load();
    void Write() const;

    std::filesystem::path m_file;
    std::vector<LocalNotification> m_pending;
    std::vector<int> m_cancelled;
    int m_nextId = 1;
};

} // namespace Platform
