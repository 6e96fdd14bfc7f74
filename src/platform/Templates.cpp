#include "platform/Templates.h"

#include "platform/Engine.h"
#include "platform/Log.h"

#include <algorithm>
#include <cctype>
#include <map>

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

std::map<std::string, Entry>& Registry()
{
    static std::map<std::string, Entry> registry;
    return registry;
}

std::string Normalise(const std::string& path)
{
    std::string key = path;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return key;
}

} // namespace

void Templates::Register(const std::string& path, Builder builder, bool active)
{
    Registry()[Normalise(path)] = Entry{path, std::move(builder), active};
}

void Templates::Unregister(const std::string& path)
{
    Registry().erase(Normalise(path));
}

bool Templates::Exists(const std::string& path)
{
    return Registry().count(Normalise(path)) != 0;
}

SceneObject* Templates::Instantiate(const std::string& path, SceneObject* parent)
{
    auto it = Registry().find(Normalise(path));
    if (it == Registry().end())
    {
        Log::Error("No template at path " + path);
        return nullptr;
    }
    Entry entry = it->second; // a builder may register templates itself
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
    for (auto& [key, entry] : Registry())
    {
        paths.push_back(entry.path);
    }
    return paths;
}

void Templates::Clear()
{
    Registry().clear();
}

} // namespace Platform
