/*
 * Ties a request object to its owner by registering it, and names its request group so that its
 * queued requests can be cancelled together.
 */
#include "backend/BaseServer.h"

#include "backend/RequestBaseBehaviour.h"
#include "backend/Server.h"
#include "core/BaseBehaviour.h"

#include <typeinfo>

namespace Grovik
{

BaseServer::BaseServer(RequestBaseBehaviour* owner)
{
    if (owner == nullptr || owner->IsDestroyed())
    {
        return;
    }
    m_owner = owner;
    owner->RegisterServer(this);
    // Counts from 0, so the third object with a live owner gets 2 as its group's suffix.
    m_instanceNumber = s_instanceId++;
    m_hasGroup = true;
}

BaseServer::~BaseServer()
{
    if (m_owner != nullptr)
    {
        m_owner->UnregisterServer(this);
    }
}

const std::string& BaseServer::GetRequestGroup() const
{
    if (m_hasGroup && !m_groupNamed)
    {
        m_requestGroupId = Core::DottedTypeName(typeid(*this)) + std::to_string(m_instanceNumber);
        m_groupNamed = true;
    }
    return m_requestGroupId;
}

void BaseServer::CancelRequests()
{
    const std::string& group = GetRequestGroup();
    if (group.empty())
    {
        // Without a group there is nothing that singles out this object's requests.
        return;
    }
    if (Server* server = Server::Instance())
    {
        server->CancelGroupRequest(group);
    }
}

} // namespace Grovik
