#include "platform/LocalNotificationScheduler.h"

#include "platform/App.h"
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

int64_t WallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// --- writing -------------------------------------------------------------------------------

void WriteString(std::ostream& out, const std::string& text)
{
    out << '"';
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"':
            out << "\\\"";
            break;
        case '\\':
            out << "\\\\";
            break;
        case '\n':
            out << "\\n";
            break;
        case '\r':
            out << "\\r";
            break;
        case '\t':
            out << "\\t";
            break;
        case '\b':
            out << "\\b";
            break;
        case '\f':
            out << "\\f";
            break;
        default:
            if (c < 0x20 || c == 0x7f)
            {
                char buffer[8];
                std::snprintf(buffer, sizeof(buffer), "\\u%04x", c);
                out << buffer;
            }
            else
            {
                out << static_cast<char>(c);
            }
        }
    }
    out << '"';
}

void WriteFloat(std::ostream& out, float value)
{
    if (!std::isfinite(value))
    {
        value = 0.0f;
    }
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.write(buffer, result.ptr - buffer);
}

// --- reading: the small subset of JSON this file is written in ----------------------------

struct Node
{
    enum class Kind
    {
        Null,
        Bool,
        Number,
        String,
        Array,
        Object,
    };
    Kind kind = Kind::Null;
    bool boolean = false;
    double number = 0.0;
    bool integral = false;
    int64_t integer = 0;
    std::string text;
    std::vector<Node> items;
    // Member names and values side by side (a pair of an incomplete type is not allowed here).
    std::vector<std::string> memberNames;
    std::vector<Node> memberValues;

    const Node* Member(const std::string& name) const
    {
        for (size_t i = 0; i < memberNames.size(); ++i)
        {
            if (memberNames[i] == name)
            {
                return &memberValues[i];
            }
        }
        return nullptr;
    }
};

class Reader
{
public:
    explicit Reader(const std::string& text) : m_text(text) {}

    std::optional<Node> ReadDocument()
    {
        Node node;
        if (!ReadValue(node, 0))
        {
            return std::nullopt;
        }
        SkipSpace();
        if (m_pos != m_text.size())
        {
            return std::nullopt;
        }
        return node;
    }

private:
    static constexpr int MAX_DEPTH = 32;

    void SkipSpace()
    {
        while (m_pos < m_text.size() &&
               (m_text[m_pos] == ' ' || m_text[m_pos] == '\n' || m_text[m_pos] == '\r' || m_text[m_pos] == '\t'))
        {
            ++m_pos;
        }
    }

    bool Literal(const char* word)
    {
        size_t length = std::char_traits<char>::length(word);
        if (m_text.compare(m_pos, length, word) != 0)
        {
            return false;
        }
        m_pos += length;
        return true;
    }

    bool ReadValue(Node& node, int depth)
    {
        if (depth > MAX_DEPTH)
        {
            return false;
        }
        SkipSpace();
        if (m_pos >= m_text.size())
        {
            return false;
        }
        char c = m_text[m_pos];
        if (c == '{')
        {
            return ReadObject(node, depth);
        }
        if (c == '[')
        {
            return ReadArray(node, depth);
        }
        if (c == '"')
        {
            node.kind = Node::Kind::String;
            return ReadString(node.text);
        }
        if (Literal("true"))
        {
            node.kind = Node::Kind::Bool;
            node.boolean = true;
            return true;
        }
        if (Literal("false"))
        {
            node.kind = Node::Kind::Bool;
            return true;
        }
        if (Literal("null"))
        {
            node.kind = Node::Kind::Null;
            return true;
        }
        return ReadNumber(node);
    }

    bool ReadObject(Node& node, int depth)
    {
        node.kind = Node::Kind::Object;
        ++m_pos;
        SkipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == '}')
        {
            ++m_pos;
            return true;
        }
        for (;;)
        {
            SkipSpace();
            std::string name;
            if (m_pos >= m_text.size() || m_text[m_pos] != '"' || !ReadString(name))
            {
                return false;
            }
            SkipSpace();
            if (m_pos >= m_text.size() || m_text[m_pos] != ':')
            {
                return false;
            }
            ++m_pos;
            Node value;
            if (!ReadValue(value, depth + 1))
            {
                return false;
            }
            node.memberNames.push_back(std::move(name));
            node.memberValues.push_back(std::move(value));
            SkipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ',')
            {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == '}')
            {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool ReadArray(Node& node, int depth)
    {
        node.kind = Node::Kind::Array;
        ++m_pos;
        SkipSpace();
        if (m_pos < m_text.size() && m_text[m_pos] == ']')
        {
            ++m_pos;
            return true;
        }
        for (;;)
        {
            Node value;
            if (!ReadValue(value, depth + 1))
            {
                return false;
            }
            node.items.push_back(std::move(value));
            SkipSpace();
            if (m_pos < m_text.size() && m_text[m_pos] == ',')
            {
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == ']')
            {
                ++m_pos;
                return true;
            }
            return false;
        }
    }

    bool ReadHex4(uint32_t& code)
    {
        if (m_pos + 4 > m_text.size())
        {
            return false;
        }
        code = 0;
        for (int i = 0; i < 4; ++i)
        {
            char h = m_text[m_pos++];
            code <<= 4;
            if (h >= '0' && h <= '9')
            {
                code |= static_cast<uint32_t>(h - '0');
            }
            else if (h >= 'a' && h <= 'f')
            {
                code |= static_cast<uint32_t>(h - 'a' + 10);
            }
            else if (h >= 'A' && h <= 'F')
            {
                code |= static_cast<uint32_t>(h - 'A' + 10);
            }
            else
            {
                return false;
            }
        }
        return true;
    }

    bool ReadString(std::string& out)
    {
        ++m_pos; // opening quote
        while (m_pos < m_text.size())
        {
            char c = m_text[m_pos++];
            if (c == '"')
            {
                return true;
            }
            if (static_cast<unsigned char>(c) < 0x20)
            {
                return false;
            }
            if (c != '\\')
            {
                out.push_back(c);
                continue;
            }
            if (m_pos >= m_text.size())
            {
                return false;
            }
            char e = m_text[m_pos++];
            switch (e)
            {
            case '"':
            case '\\':
            case '/':
                out.push_back(e);
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'b':
                out.push_back('\b');
                break;
            case 'f':
                out.push_back('\f');
                break;
            case 'u':
            {
                uint32_t code = 0;
                if (!ReadHex4(code))
                {
                    return false;
                }
                if (code >= 0xD800 && code < 0xDC00 && m_text.compare(m_pos, 2, "\\u") == 0)
                {
                    m_pos += 2;
                    uint32_t low = 0;
                    if (!ReadHex4(low) || low < 0xDC00 || low >= 0xE000)
                    {
                        return false;
                    }
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                }
                Utf8::Append(out, code);
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    bool ReadNumber(Node& node)
    {
        size_t start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '-')
        {
            ++m_pos;
        }
        bool integral = true;
        while (m_pos < m_text.size())
        {
            char c = m_text[m_pos];
            if (c >= '0' && c <= '9')
            {
                ++m_pos;
            }
            else if (c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')
            {
                integral = false;
                ++m_pos;
            }
            else
            {
                break;
            }
        }
        std::string number = m_text.substr(start, m_pos - start);
        if (number.empty() || number == "-")
        {
            return false;
        }
        node.kind = Node::Kind::Number;
        if (integral)
        {
            auto result = std::from_chars(number.data(), number.data() + number.size(), node.integer);
            if (result.ec != std::errc() || result.ptr != number.data() + number.size())
            {
                return false;
            }
            node.integral = true;
            node.number = static_cast<double>(node.integer);
            return true;
        }
        auto result = std::from_chars(number.data(), number.data() + number.size(), node.number);
        return result.ec == std::errc() && result.ptr == number.data() + number.size() && std::isfinite(node.number);
    }

    const std::string& m_text;
    size_t m_pos = 0;
};

bool ReadInt64(const Node* node, int64_t& out)
{
    if (node == nullptr || node->kind != Node::Kind::Number || !node->integral)
    {
        return false;
    }
    out = node->integer;
    return true;
}

std::string ReadText(const Node* node)
{
    return node != nullptr && node->kind == Node::Kind::String ? node->text : std::string();
}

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
    if (!std::filesystem::exists(m_file, ec))
    {
        return;
    }
    std::ifstream in(m_file, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    std::optional<Node> document = Reader(text).ReadDocument();
    const Node* list = document ? document->Member("notifications") : nullptr;
    if (!document || document->kind != Node::Kind::Object || list == nullptr || list->kind != Node::Kind::Array)
    {
        std::filesystem::path aside = m_file;
        aside += ".unreadable";
        std::filesystem::rename(m_file, aside, ec);
        Log::Warning("The notification listing " + m_file.string() + " could not be read; kept as " + aside.string());
        return;
    }
    int64_t nextId = 1;
    ReadInt64(document->Member("next_id"), nextId);
    for (const Node& item : list->items)
    {
        LocalNotification notification;
        int64_t id = 0;
        if (item.kind != Node::Kind::Object || !ReadInt64(item.Member("id"), id) || id <= 0 || id > INT32_MAX)
        {
            continue;
        }
        notification.id = static_cast<int>(id);
        ReadInt64(item.Member("delay_seconds"), notification.delaySeconds);
        notification.title = ReadText(item.Member("title"));
        notification.body = ReadText(item.Member("body"));
        notification.icon = IconFromName(ReadText(item.Member("icon")));
        if (const Node* color = item.Member("icon_color"); color != nullptr && color->kind == Node::Kind::Array &&
                                                            color->items.size() == 4)
        {
            float* channels[] = {&notification.iconColor.r, &notification.iconColor.g, &notification.iconColor.b,
                                 &notification.iconColor.a};
            for (size_t i = 0; i < 4; ++i)
            {
                if (color->items[i].kind == Node::Kind::Number)
                {
                    *channels[i] = static_cast<float>(color->items[i].number);
                }
            }
        }
        const Node* silent = item.Member("silent");
        notification.silent = silent != nullptr && silent->kind == Node::Kind::Bool && silent->boolean;
        ReadInt64(item.Member("scheduled_at_ms"), notification.scheduledAtMs);
        ReadInt64(item.Member("fire_at_ms"), notification.fireAtMs);
        nextId = std::max<int64_t>(nextId, id + 1);
        m_pending.push_back(std::move(notification));
    }
    m_nextId = nextId > 0 && nextId <= INT32_MAX ? static_cast<int>(nextId) : 1;
}

void LocalNotificationScheduler::Write() const
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << "{\n  \"next_id\": " << m_nextId << ",\n  \"notifications\": [";
    for (size_t i = 0; i < m_pending.size(); ++i)
    {
        const LocalNotification& n = m_pending[i];
        out << (i == 0 ? "\n" : ",\n") << "    {\"id\": " << n.id << ", \"delay_seconds\": " << n.delaySeconds
            << ", \"title\": ";
        WriteString(out, n.title);
        out << ", \"body\": ";
        WriteString(out, n.body);
        out << ", \"icon\": ";
        WriteString(out, NotificationIconName(n.icon));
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
    std::filesystem::path temporary = m_file;
    temporary += ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << out.str();
        file.flush();
        if (!file)
        {
            Log::Error("Could not write the notification listing " + temporary.string());
            return;
        }
    }
    std::filesystem::rename(temporary, m_file, ec);
    if (ec)
    {
        Log::Error("Could not replace the notification listing " + m_file.string() + ": " + ec.message());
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
    SharedSlot().reset();
}

} // namespace Platform
