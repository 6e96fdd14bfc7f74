#pragma once

#include "platform/Component.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace Core::Events
{

// Answered by every subscribe operation; never 0.
using SubscriptionId = uint64_t;
inline constexpr SubscriptionId NO_SUBSCRIPTION = 0;

namespace Detail
{

// Ids are unique across all events, so an id handed to the wrong event removes nothing.
inline SubscriptionId NextSubscriptionId()
{
    static std::atomic<SubscriptionId> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// The address of the whole object, so that a component reached through different base
// classes is recognised as the same object.
template <class T>
const void* ObjectAddress(const T* object)
{
    if constexpr (std::is_polymorphic_v<T>)
    {
        return object != nullptr ? dynamic_cast<const void*>(object) : nullptr;
    }
    else
    {
        return static_cast<const void*>(object);
    }
}

// What two subscriptions of the same handler have in common (the method or the function),
// so that unsubscribing with an equal handler finds it.
class HandlerKey
{
public:
    virtual ~HandlerKey() = default;
    virtual bool Equals(const HandlerKey& other) const = 0;
};

template <class P>
class PointerKey final : public HandlerKey
{
public:
    explicit PointerKey(P pointer) : m_pointer(pointer) {}
    bool Equals(const HandlerKey& other) const override
    {
        const auto* same = dynamic_cast<const PointerKey*>(&other);
        return same != nullptr && same->m_pointer == m_pointer;
    }

private:
    P m_pointer;
};

} // namespace Detail

// One event of a static hub: an ordered list of handlers called synchronously by Send.
//
// The list is immutable: subscribing and unsubscribing build a new list and install it with a
// compare-and-swap on the event's slot, retried until no other change came between, so no lock
// is taken and changes from several threads do not lose each other. Send reads the slot once
// and calls the handlers of that list in subscription order: a handler that subscribes or
// unsubscribes during a send changes only later sends. A send without subscribers does nothing.
//
// A subscription may belong to a scene component (its owner): once the owner is destroyed the
// subscription is skipped, also when the owner was destroyed by an earlier handler of the same
// send. Methods of components are always owned by their component.
//
// An exception thrown by a handler stops the send (the later handlers are not called) and
// reaches the caller of Send; the engine catches it at the boundary of the hook that sent.
template <class... Args>
class HubEvent
{
    static_assert((!std::is_rvalue_reference_v<Args> && ...),
                  "every handler receives the same arguments, so they cannot be moved from");

public:
    using Handler = std::function<void(Args...)>;

    constexpr HubEvent() noexcept = default;
    HubEvent(const HubEvent&) = delete;
    HubEvent& operator=(const HubEvent&) = delete;

    // A handler removed by its id, or with its owner.
    SubscriptionId Subscribe(Handler handler) { return Add(std::move(handler), nullptr, nullptr, {}); }
    SubscriptionId Subscribe(const Platform::Component* owner, Handler handler)
    {
        return Add(std::move(handler), nullptr, nullptr, OwnerOf(owner));
    }

    // A method bound to an object: subscribing the same pair twice calls it twice; unsubscribing
    // the pair removes the most recent of them.
    template <class T, class C>
        requires std::is_base_of_v<C, T>
    SubscriptionId Subscribe(T* target, void (C::*method)(Args...))
    {
        return AddMethod(target, method);
    }
    template <class T, class C>
        requires std::is_base_of_v<C, T>
    SubscriptionId Subscribe(const T* target, void (C::*method)(Args...) const)
    {
        return AddMethod(target, method);
    }
    // A plain function.
    template <class F>
        requires std::is_same_v<F, void (*)(Args...)>
    SubscriptionId Subscribe(F function)
    {
        if (function == nullptr)
        {
            throw std::invalid_argument("HubEvent: cannot subscribe a null function");
        }
        return Add(Handler(function), nullptr, std::make_shared<Detail::PointerKey<void (*)(Args...)>>(function), {});
    }

    bool Unsubscribe(SubscriptionId id)
    {
        return Replace([id](const List& list, List& next) {
            for (auto it = list.begin(); it != list.end(); ++it)
            {
                if ((*it)->id == id)
                {
                    next.assign(list.begin(), it);
                    next.insert(next.end(), it + 1, list.end());
                    return true;
                }
            }
            return false;
        });
    }
    template <class T, class C>
    bool Unsubscribe(T* target, void (C::*method)(Args...))
    {
        return RemoveLatest(Detail::ObjectAddress(target), Detail::PointerKey<decltype(method)>(method));
    }
    template <class T, class C>
    bool Unsubscribe(const T* target, void (C::*method)(Args...) const)
    {
        return RemoveLatest(Detail::ObjectAddress(target), Detail::PointerKey<decltype(method)>(method));
    }
    template <class F>
        requires std::is_same_v<F, void (*)(Args...)>
    bool Unsubscribe(F function)
    {
        return RemoveLatest(nullptr, Detail::PointerKey<void (*)(Args...)>(function));
    }

    // Removes every subscription bound to the object or owned by it; answers how many.
    template <class T>
    size_t UnsubscribeAll(const T* object)
    {
        const void* address = Detail::ObjectAddress(object);
        size_t removed = 0;
        if (address == nullptr)
        {
            return 0;
        }
        Replace([&](const List& list, List& next) {
            removed = 0;
            for (const auto& subscription : list)
            {
                if (subscription->target == address || subscription->ownerAddress == address)
                {
                    ++removed;
                }
                else
                {
                    next.push_back(subscription);
                }
            }
            return removed > 0;
        });
        return removed;
    }

    void Clear()
    {
        Replace([](const List& list, List&) { return !list.empty(); });
    }

    // Calls the handlers subscribed when the send begins, in subscription order.
    void Send(Args... args) const
    {
        std::shared_ptr<const List> list = m_list.load(std::memory_order_acquire);
        if (!list)
        {
            return;
        }
        for (const auto& subscription : *list)
        {
            std::shared_ptr<const Platform::Component> owner;
            if (subscription->owned)
            {
                owner = subscription->owner.lock();
                if (!owner || owner->IsDestroyed())
                {
                    continue;
                }
            }
            subscription->handler(args...);
        }
    }

    // Subscriptions in the list, whether or not their owners still live.
    size_t SubscriberCount() const
    {
        std::shared_ptr<const List> list = m_list.load(std::memory_order_acquire);
        return list ? list->size() : 0;
    }
    bool HasSubscribers() const { return SubscriberCount() > 0; }
    // A send would call someone: a subscription whose owner, if it has one, still lives.
    bool HasLiveSubscribers() const
    {
        std::shared_ptr<const List> list = m_list.load(std::memory_order_acquire);
        if (!list)
        {
            return false;
        }
        for (const auto& subscription : *list)
        {
            if (!subscription->OwnerGone())
            {
                return true;
            }
        }
        return false;
    }

private:
    struct Owner
    {
        std::weak_ptr<const Platform::Component> component;
        const void* address = nullptr;
        bool owned = false;
    };

    struct Subscription
    {
        SubscriptionId id = NO_SUBSCRIPTION;
        Handler handler;
        const void* target = nullptr;
        std::shared_ptr<const Detail::HandlerKey> key;
        std::weak_ptr<const Platform::Component> owner;
        const void* ownerAddress = nullptr;
        bool owned = false;

        bool OwnerGone() const
        {
            if (!owned)
            {
                return false;
            }
            auto locked = owner.lock();
            return !locked || locked->IsDestroyed();
        }
    };
    using List = std::vector<std::shared_ptr<const Subscription>>;

    static Owner OwnerOf(const Platform::Component* component)
    {
        Owner owner;
        if (component == nullptr)
        {
            return owner;
        }
        owner.component = component->weak_from_this();
        if (owner.component.expired())
        {
            throw std::invalid_argument("HubEvent: an owner must be a component attached to a scene object");
        }
        owner.address = Detail::ObjectAddress(component);
        owner.owned = true;
        return owner;
    }

    template <class T, class M>
    SubscriptionId AddMethod(T* target, M method)
    {
        if (target == nullptr || method == nullptr)
        {
            throw std::invalid_argument("HubEvent: cannot subscribe a method without its object");
        }
        Owner owner;
        if constexpr (std::is_base_of_v<Platform::Component, std::remove_const_t<T>>)
        {
            owner = OwnerOf(target);
        }
        Handler handler = [target, method](Args... args) { (target->*method)(args...); };
        return Add(std::move(handler), Detail::ObjectAddress(target), std::make_shared<Detail::PointerKey<M>>(method),
                   std::move(owner));
    }

    SubscriptionId Add(Handler handler, const void* target, std::shared_ptr<const Detail::HandlerKey> key, Owner owner)
    {
        if (!handler)
        {
            throw std::invalid_argument("HubEvent: cannot subscribe an empty handler");
        }
        auto subscription = std::make_shared<Subscription>();
        subscription->id = Detail::NextSubscriptionId();
        subscription->handler = std::move(handler);
        subscription->target = target;
        subscription->key = std::move(key);
        subscription->owner = std::move(owner.component);
        subscription->ownerAddress = owner.address;
        subscription->owned = owner.owned;
        std::shared_ptr<const Subscription> added = std::move(subscription);
        Replace([&added](const List& list, List& next) {
            // Subscriptions whose owners are gone can never be called again: drop them here.
            next.reserve(list.size() + 1);
            for (const auto& existing : list)
            {
                if (!existing->OwnerGone())
                {
                    next.push_back(existing);
                }
            }
            next.push_back(added);
            return true;
        });
        return added->id;
    }

    bool RemoveLatest(const void* target, const Detail::HandlerKey& key)
    {
        return Replace([&](const List& list, List& next) {
            for (size_t i = list.size(); i-- > 0;)
            {
                const Subscription& candidate = *list[i];
                if (candidate.target == target && candidate.key && candidate.key->Equals(key))
                {
                    next.assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i));
                    next.insert(next.end(), list.begin() + static_cast<std::ptrdiff_t>(i) + 1, list.end());
                    return true;
                }
            }
            return false;
        });
    }

    // change(current, next) fills next and answers whether anything changed; the new list is
    // installed only if the slot still holds the list it was built from, else it is rebuilt.
    template <class Change>
    bool Replace(Change&& change)
    {
        static const List EMPTY;
        std::shared_ptr<const List> current = m_list.load(std::memory_order_acquire);
        while (true)
        {
            List next;
            if (!change(current ? *current : EMPTY, next))
            {
                return false;
            }
            std::shared_ptr<const List> replacement;
            if (!next.empty())
            {
                replacement = std::make_shared<const List>(std::move(next));
            }
            if (m_list.compare_exchange_weak(current, replacement, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                return true;
            }
        }
    }

    std::atomic<std::shared_ptr<const List>> m_list;
};

} // namespace Core::Events
