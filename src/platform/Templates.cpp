#include "platform/Templates.h"

#include "platform/Engine.h"
#include "platform/Log.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

namespace Platform
{

namespace
{

struct Entry
{
    std::string path;
    Templates::Builder builder;
    bool active = true;
};

// ASCII only, as the paths are; inline, as every lookup of a path compares a few dozen letters.
constexpr unsigned char Lower(unsigned char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Orders paths ignoring letter case, so that a lookup needs no lowered copy of the path.
struct IgnoringCase
{
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const
    {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](unsigned char x, unsigned char y) { return Lower(x) < Lower(y); });
    }
};

// Shared, so that an instantiation holds its entry (a builder may register templates itself)
// without copying the builder.
using Registry = std::map<std::string, std::shared_ptr<const Entry>, IgnoringCase>;

Registry& GetRegistry()
{
    static Registry registry;
    return registry;
}

} // namespace

void Templates::Register(const std::string& path, Builder builder, bool active)
{
    GetRegistry().insert_or_assign(path, std::make_shared<const Entry>(Entry{path, std::move(builder), active}));
}

void Templates::Unregister(const std::string& path)
{
    GetRegistry().erase(path);
}

bool Templates::Exists(const std::string& path)
{
    return GetRegistry().find(path) != GetRegistry().end();
}

SceneObject* Templates::Instantiate(const std::string& path, SceneObject* parent)
{
    auto it = GetRegistry().find(path);
    if (it == GetRegistry().end())
    {
        Log::Error("No template at path " + path);
        return nullptr;
    }
    const std::shared_ptr<const Entry> held = it->second;
    const Entry& entry = *held;
    std::string name = entry.path.substr(entry.path.find_last_of('/') == std::string::npos ? 0 : entry.path.find_last_of('/') + 1);
    SceneObject* object = Engine::Get().CreateObject(name, nullptr);
    object->SetActive(false);
    if (parent != nullptr)
    {
        object->SetParent(parent, false);
    }
    bool built = Engine::Guard(nullptr, "template " + entry.path, [&] { entry.builder(*object); });
    if (!built)
    {
        Engine::Get().Destroy(object);
        return nullptr;
    }
    if (entry.active)
    {
        object->SetActive(true);
    }
    return object;
}

std::vector<std::string> Templates::Paths()
{
    std::vector<std::string> paths;
    for (auto& [key, entry] : GetRegistry())
    {
        paths.push_back(entry->path);
    }
    return paths;
}

void Templates::Clear()
{
    GetRegistry().clear();
}

} // namespace Platform
