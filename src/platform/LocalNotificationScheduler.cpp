/*
 * Keeps the pending notifications in memory and mirrors them to a JSON listing on disk. The
 * constructor reads the listing through Load; Schedule, Cancel and CancelAll change m_pending
 * first and then call Write, which renders the whole list again. Load and Write must agree on
 * member names and value types, because a value Load can't read is defaulted, or drops its entry,
 * without a message. Cancelled ids stay in memory, so a new scheduler starts with none. Nothing
 * here waits for a fire time or shows a notification.
 */
#include "platform/LocalNotificationScheduler.h"

#include "platform/App.h"
#include "platform/AtomicFile.h"
#include "platform/JsonNode.h"
#include "platform/Log.h"
#include "platform/Utf8.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <system_error>

namespace Platform
{

namespace
{

// Uses the system clock rather than a steady one because the times are stored and must still make
// sense to a later run.
int64_t WallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// --- writing -------------------------------------------------------------------------------

void WriteFloat(std::ostream& out, float value)
{
    // JSON has no spelling for infinity or NaN, and one such value would make Parse refuse the
    // whole listing on the next start.
    if (!std::isfinite(value))
    {
        value = 0.0f;
    }
    char buffer[32];
    // Gives the shortest text that reads back as the same float, such as 0.1, whatever the locale;
    // 32 characters are ample for it.
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.write(buffer, result.ptr - buffer);
}

// Leaves out untouched on failure, so callers put their default there first. A number written as
// 5.0 or 5e3 is not integral and is refused as well.
bool ReadInt64(const JsonNode* node, int64_t& out)
{
    if (node == nullptr || node->kind != JsonNode::Kind::Number || !node->integral)
    {
        return false;
    }
    out = node->integer;
    return true;
}

std::string ReadText(const JsonNode* node)
{
    return node != nullptr && node->kind == JsonNode::Kind::String ? node->text : std::string();
}

// Reverses NotificationIconName by comparing against its answers, so the spellings live in one
// place. A new icon must join this list too, or it reads back as the bell.
NotificationIcon IconFromName(const std::string& name)
{
    for (NotificationIcon icon : {NotificationIcon::Bell, NotificationIcon::Star, NotificationIcon::Clock})
    {
        if (name == NotificationIconName(icon))
        {
            return icon;
        }
    }
    return NotificationIcon::Bell;
}

std::unique_ptr<LocalNotificationScheduler>& SharedSlot()
{
    static std::unique_ptr<LocalNotificationScheduler> shared;
    return shared;
}

} // namespace

// These names are stored in the listing: renaming one makes entries written earlier load with the
// bell.
const char* NotificationIconName(NotificationIcon icon)
{
    switch (icon)
    {
    case NotificationIcon::Bell:
        return "bell";
    case NotificationIcon::Star:
        return "star";
    case NotificationIcon::Clock:
        return "clock";
    }
    return "bell";
}

LocalNotificationScheduler::LocalNotificationScheduler(std::filesystem::path file) : m_file(std::move(file))
{
    Load();
}

int LocalNotificationScheduler::Schedule(int64_t delaySeconds, const std::string& title, const std::string& body,
                                         NotificationIcon icon, const NotificationColor& iconColor, bool silent)
{
    LocalNotification notification;
    notification.id = m_nextId;
    // The counter steps from INT32_MAX to 1, as adding one there would overflow a signed int.
    m_nextId = m_nextId == INT32_MAX ? 1 : m_nextId + 1;
    notification.delaySeconds = std::max<int64_t>(0, delaySeconds);
    notification.title = title;
    notification.body = body;
    notification.icon = icon;
    notification.iconColor = iconColor;
    notification.silent = silent;
    notification.scheduledAtMs = WallClockMs();
    // Delays beyond any calendar are capped rather than overflowing the fire time.
    constexpr int64_t MAX_DELAY_SECONDS = INT64_MAX / 4000;
    // A delay of 90 gives scheduledAtMs + 90000. The largest capped product is about a quarter of
    // INT64_MAX, which leaves room for the current time. The stored delaySeconds itself stays
    // uncapped.
    notification.fireAtMs = notification.scheduledAtMs + std::min(notification.delaySeconds, MAX_DELAY_SECONDS) * 1000;
    m_pending.push_back(notification);
    Write();
    return notification.id;
}

bool LocalNotificationScheduler::Cancel(int id)
{
    auto found = std::find_if(m_pending.begin(), m_pending.end(),
                              [id](const LocalNotification& notification) { return notification.id == id; });
    if (found == m_pending.end())
    {
        return false;
    }
    m_pending.erase(found);
    m_cancelled.push_back(id);
    Write();
    return true;
}

void LocalNotificationScheduler::CancelAll()
{
    // The ids must be copied out before the list is cleared.
    for (const LocalNotification& notification : m_pending)
    {
        m_cancelled.push_back(notification.id);
    }
    m_pending.clear();
    Write();
}

void LocalNotificationScheduler::Load()
{
    std::error_code ec;
    // Having no listing is the normal first run: nothing is logged and the first id will be 1.
    if (!std::filesystem::exists(m_file, ec))
    {
        return;
    }
    std::ifstream in(m_file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    std::optional<JsonNode> document = JsonNode::Parse(text);
    const JsonNode* list = document ? document->Member("notifications") : nullptr;
    if (!document || document->kind != JsonNode::Kind::Object || list == nullptr || list->kind != JsonNode::Kind::Array)
    {
        // Moved out of the way because the next Write puts a new listing at m_file and would
        // replace the old content.
        std::filesystem::path aside = m_file;
        aside += ".unreadable";
        std::filesystem::rename(m_file, aside, ec);
        Log::Warning("The notification listing " + m_file.string() + " could not be read; kept as " + aside.string());
        return;
    }
    int64_t nextId = 1;
    ReadInt64(document->Member("next_id"), nextId);
    for (const JsonNode& item : list->items)
    {
        LocalNotification notification;
        int64_t id = 0;
        // Without a usable id the entry is skipped and the rest still load; other bad members
        // merely fall back to their defaults.
        if (item.kind != JsonNode::Kind::Object || !ReadInt64(item.Member("id"), id) || id <= 0 || id > INT32_MAX)
        {
            continue;
        }
        notification.id = static_cast<int>(id);
        ReadInt64(item.Member("delay_seconds"), notification.delaySeconds);
        notification.title = ReadText(item.Member("title"));
        notification.body = ReadText(item.Member("body"));
        notification.icon = IconFromName(ReadText(item.Member("icon")));
        if (const JsonNode* color = item.Member("icon_color"); color != nullptr && color->kind == JsonNode::Kind::Array &&
                                                            color->items.size() == 4)
        {
            float* channels[] = {&notification.iconColor.r, &notification.iconColor.g, &notification.iconColor.b,
                                 &notification.iconColor.a};
            for (size_t i = 0; i < 4; ++i)
            {
                // A channel that is not a number keeps its default of 0 while the others are still
                // taken.
                if (color->items[i].kind == JsonNode::Kind::Number)
                {
                    *channels[i] = static_cast<float>(color->items[i].number);
                }
            }
        }
        const JsonNode* silent = item.Member("silent");
        notification.silent = silent != nullptr && silent->kind == JsonNode::Kind::Bool && silent->boolean;
        ReadInt64(item.Member("scheduled_at_ms"), notification.scheduledAtMs);
        ReadInt64(item.Member("fire_at_ms"), notification.fireAtMs);
        // Keeps new ids above every loaded one: with next_id 5 and an entry of id 9, the next id
        // is 10. The sum is made in 64 bits, so an id of INT32_MAX does not overflow here.
        nextId = std::max<int64_t>(nextId, id + 1);
        m_pending.push_back(std::move(notification));
    }
    m_nextId = nextId > 0 && nextId <= INT32_MAX ? static_cast<int>(nextId) : 1;
}

void LocalNotificationScheduler::Write() const
{
    std::ostringstream out;
    // A global locale with digit grouping would otherwise write 1234 as 1,234 and break the JSON.
    out.imbue(std::locale::classic());
    out << "{\n  \"next_id\": " << m_nextId << ",\n  \"notifications\": [";
    for (size_t i = 0; i < m_pending.size(); ++i)
    {
        const LocalNotification& n = m_pending[i];
        out << (i == 0 ? "\n" : ",\n") << "    {\"id\": " << n.id << ", \"delay_seconds\": " << n.delaySeconds
            << ", \"title\": ";
        out << JsonNode::Quoted(n.title);
        out << ", \"body\": ";
        out << JsonNode::Quoted(n.body);
        out << ", \"icon\": ";
        out << JsonNode::Quoted(NotificationIconName(n.icon));
        out << ", \"icon_color\": [";
        WriteFloat(out, n.iconColor.r);
        out << ", ";
        WriteFloat(out, n.iconColor.g);
        out << ", ";
        WriteFloat(out, n.iconColor.b);
        out << ", ";
        WriteFloat(out, n.iconColor.a);
        out << "], \"silent\": " << (n.silent ? "true" : "false") << ", \"scheduled_at_ms\": " << n.scheduledAtMs
            << ", \"fire_at_ms\": " << n.fireAtMs << "}";
    }
    out << (m_pending.empty() ? "]\n}\n" : "\n  ]\n}\n");

    std::error_code ec;
    if (m_file.has_parent_path())
    {
        std::filesystem::create_directories(m_file.parent_path(), ec);
    }
    std::string error;
    // A failed write is only logged; m_pending keeps the change, and the next change tries the
    // whole list again.
    if (!AtomicFile::Write(m_file, out.str(), &error))
    {
        Log::Error("Could not write the notification listing: " + error);
    }
}

LocalNotificationScheduler& LocalNotificationScheduler::Shared()
{
    auto& shared = SharedSlot();
    if (!shared)
    {
        shared = std::make_unique<LocalNotificationScheduler>(App::DataPath() / FILE_NAME);
    }
    return *shared;
}

void LocalNotificationScheduler::ResetShared()
{
    // Needs no Write, since each change has already made its own. References obtained from Shared
    // before this call dangle after it.
    SharedSlot().reset();
}

} // namespace Platform
