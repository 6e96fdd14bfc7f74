/*
 * Gives documents their shared identity and timestamp keys, and decides whether one replaces a
 * cached copy. A deferred parse fills just these keys, so GetObjectID and IsNewer work before the
 * rest is populated.
 */
#include "backend/objects/ServerObjectDocument.h"

#include "backend/objects/ServerObjectFactory.h"

#include <typeindex>

namespace Grovik
{

void ServerObjectDocument::AddMappings()
{
    AddMapping("object_id", &ServerObjectDocument::objectID);
    AddMapping("object_type", &ServerObjectDocument::objectType);
    AddMapping("deleted_on", &ServerObjectDocument::deletedOn);
    AddMapping("created_on", &ServerObjectDocument::createdOn);
    AddMapping("updated_on", &ServerObjectDocument::updatedOn);
}

bool ServerObjectDocument::IsNewer(const ServerObjectBase* other) const
{
    const auto* document = dynamic_cast<const ServerObjectDocument*>(other);
    if (document == nullptr)
    {
        return true;
    }
    if (document->DisableOverwriteCache())
    {
        return false;
    }
    // Equal stamps do not count as newer: 100 against 100 keeps the cached copy.
    return updatedOn > document->updatedOn;
}

void ServerObjectDocument::Initialise(const std::string& generatedID)
{
    objectID = generatedID;
    isTempObject = true;
    // Stays absent when the exact class is not registered with the factory.
    objectType = ServerObjectFactory::GetObjectType(ClassKey());
}

void ServerObjectDocument::ParseResponePartial(const JsonValue& responseData, bool initEmptyArrays)
{
    // Names this class rather than ClassKey(), which would select the derived class's full table
    // and defeat the deferral.
    const std::type_index documentClass(typeid(ServerObjectDocument));
    if (ServerObjectMappings::GetTable(documentClass) == nullptr)
    {
        MakeServerObject<ServerObjectDocument>();
    }
    if (const auto* table = ServerObjectMappings::GetTable(documentClass))
    {
        ParseWithTable(*table, responseData, initEmptyArrays);
    }
}

} // namespace Grovik
