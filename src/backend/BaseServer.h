#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace Grovik
{

class RequestBaseBehaviour;

// Base of the domain request objects. An object made for a live owner gets a request group of
// its own (its dotted class name followed by a process-wide counter), passes it with every
// request it queues and is cancelled with that group when the owner is destroyed. Without a
// live owner the group is empty and nothing ever cancels it.
class BaseServer
{
public:
    explicit BaseServer(RequestBaseBehaviour* owner);
    virtual ~BaseServer();
    BaseServer(const BaseServer&) = delete;
    BaseServer& operator=(const BaseServer&) = delete;

    // The group id; empty when the object had no live owner.
    const std::string& GetRequestGroup() const;
    // Removes every callback of this group from the request queue.
    virtual void CancelRequests();

    bool HasRequestGroup() const { return m_hasGroup; }
    // The next counter value a request object with a live owner takes.
    static int NextInstanceId() { return s_instanceId; }

protected:
    // Wraps a callback so that it does nothing once this object is gone: the queue may still
    // hold callbacks of an object without a group when it is released.
    template <class... Args>
    std::function<void(Args...)> Guard(std::function<void(Args...)> callback) const
    {
        std::weak_ptr<int> alive = m_alive;
        return [alive, callback = std::move(callback)](Args... args)
        {
            if (!alive.expired() && callback)
            {
                callback(std::forward<Args>(args)...);
            }
        };
    }

private:
    friend class RequestBaseBehaviour;

    // Cleared by the owner when it is released first.
    RequestBaseBehaviour* m_owner = nullptr;
    int m_instanceNumber = -1;
    bool m_hasGroup = false;
    // Built from the object's dynamic class on first use, so that it names the derived class.
    mutable std::string m_requestGroupId;
    mutable bool m_groupNamed = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    static inline int s_instanceId = 0;
};

} // namespace Grovik
