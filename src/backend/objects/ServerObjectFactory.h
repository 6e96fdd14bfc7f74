#pragma once

#include "backend/objects/ServerObjectDocument.h"

#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace Grovik
{

// The registry from a reply's "object_type" to the document class to build. Filled while the
// backend client initialises, on the main thread; read-only afterwards.
class ServerObjectFactory
{
public:
    using Constructor = std::function<std::shared_ptr<ServerObjectDocument>()>;

    // Registers T under the key unless the key is taken, then builds T's mapping table (and
    // those of the classes it nests).
    template <class T>
    static void RegisterType(const std::string& objectType)
    {
        static_assert(std::is_base_of_v<ServerObjectDocument, T>, "registered types are documents");
        if (IsRegistered(objectType))
        {
            return;
        }
        Add(objectType, std::type_index(typeid(T)), [] { return std::shared_ptr<ServerObjectDocument>(std::make_shared<T>()); });
        MakeServerObject<T>();
    }

    // A new object of the registered class; null for a missing or unknown key.
    static std::shared_ptr<ServerObjectDocument> CreateInstance(const std::string& objectType);
    // The same for a JSON value; null unless it is a text.
    static std::shared_ptr<ServerObjectDocument> CreateInstanceFor(const JsonValue& objectType);
    static bool IsRegistered(const std::string& objectType);
    // The first key registered for exactly this class; absent when there is none.
    static ServerString GetObjectType(std::type_index type);
    template <class T>
    static ServerString GetObjectType()
    {
        return GetObjectType(std::type_index(typeid(T)));
    }
    // Keys in registration order.
    static std::vector<std::string> GetRegisteredTypes();

private:
    struct Registration
    {
        std::string objectType;
        std::type_index type;
        Constructor constructor;
    };

    static void Add(const std::string& objectType, std::type_index type, Constructor constructor);
    static std::vector<Registration>& Registrations();
    static std::unordered_map<std::string, size_t>& Index();
};

} // namespace Grovik
