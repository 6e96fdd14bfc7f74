/*
 * Turns object type keys into new documents, so the class can be picked from the text in a JSON
 * reply. Registrations sit in a vector, which keeps their order, and a hash index holds each key's
 * position in it. Creation goes from key to position to constructor.
 */
#include "backend/objects/ServerObjectFactory.h"

namespace Grovik
{

std::vector<ServerObjectFactory::Registration>& ServerObjectFactory::Registrations()
{
    // Created on first use, so registering does not depend on the initialisation order of globals.
    static std::vector<Registration> registrations;
    return registrations;
}

std::unordered_map<std::string, size_t>& ServerObjectFactory::Index()
{
    static std::unordered_map<std::string, size_t> index;
    return index;
}

void ServerObjectFactory::Add(const std::string& objectType, std::type_index type, Constructor constructor)
{
    // The size is read before the append, so it is the new entry's position: 0 for the first. Add
    // relies on RegisterType to reject taken keys, since a duplicate would be appended but not
    // indexed.
    Index().emplace(objectType, Registrations().size());
    Registrations().push_back(Registration{objectType, type, std::move(constructor)});
}

bool ServerObjectFactory::IsRegistered(const std::string& objectType)
{
    return Index().find(objectType) != Index().end();
}

std::shared_ptr<ServerObjectDocument> ServerObjectFactory::CreateInstance(const std::string& objectType)
{
    // Documents of one type usually come in runs (a reply's hits, a snapshot's objects): the
    // last key found is compared before the key is looked up. Registrations are only appended,
    // so a position stays valid.
    thread_local size_t last = static_cast<size_t>(-1);
    const std::vector<Registration>& registrations = Registrations();
    // The initial value is the largest size_t, so a thread's first call fails the bounds check and
    // does the look-up.
    if (last >= registrations.size() || registrations[last].objectType != objectType)
    {
        auto found = Index().find(objectType);
        if (found == Index().end())
        {
            return nullptr;
        }
        last = found->second;
    }
    return registrations[last].constructor();
}

std::shared_ptr<ServerObjectDocument> ServerObjectFactory::CreateInstanceFor(const JsonValue& objectType)
{
    const std::string* text = objectType.TryString();
    return text != nullptr ? CreateInstance(*text) : nullptr;
}

ServerString ServerObjectFactory::GetObjectType(std::type_index type)
{
    // A linear scan, since the index is keyed by text and not by class.
    for (const Registration& registration : Registrations())
    {
        if (registration.type == type)
        {
            return registration.objectType;
        }
    }
    return std::nullopt;
}

std::vector<std::string> ServerObjectFactory::GetRegisteredTypes()
{
    std::vector<std::string> types;
    types.reserve(Registrations().size());
    for (const Registration& registration : Registrations())
    {
        types.push_back(registration.objectType);
    }
    return types;
}

} // namespace Grovik
