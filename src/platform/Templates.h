#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Platform
{

class SceneObject;

// Packaged object templates, registered in code by resource path ("Prefabs/Screens/StartScreen")
// and created by path. Lookup ignores letter case. A builder fills a fresh object (inactive
// while it is built, so the components' creation hooks run once every component is there).
class Templates
{
public:
    using Builder = std::function<void(SceneObject& root)>;

    static void Register(const std::string& path, Builder builder, bool active = true);
    static void Unregister(const std::string& path);
    static bool Exists(const std::string& path);
    // Creates the object (named after the last segment of the path) under parent; null and an
    // error line in the log when no template has that path.
    static SceneObject* Instantiate(const std::string& path, SceneObject* parent = nullptr);
    static std::vector<std::string> Paths();
    static void Clear();
};

} // namespace Platform
