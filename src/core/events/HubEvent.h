#pragma once

#include "platform/Component.h"

#include <algorithm>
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
// No lock is taken, by senders or by writers. The subscriptions sit in the slots of an
// append-only block; the event's slot holds an immutable list (a block and how many of its slots
// belong to the list), replaced with a compare-and-swap that is retried until no other change
// came between, so changes from several threads do not lose each other. Subscribing claims the
// block's next slot when no other list took it and installs a list one longer, or else copies the
// live subscriptions into a block twice their number; unsubscribing stamps the subscription with
// a tick of the event's removal clock, and once half of a list is removed its live subscriptions
// move to a new block. Both are O(1) amortised; finding a subscription by its id is a binary
// search (ids rise along a block).
//
// Send reads the slot and the removal clock once and calls the handlers of that list in
// subscription order, except those removed before it began: a handler that subscribes or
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
        std::shared_ptr<const List> list = m_list.load(std::memory_order_acquire);
        if (!list || id == NO_SUBSCRIPTION)
        {
            return false;
        }
        const auto& ids = list->block->ids;
        const auto end = ids.begin() + static_cast<std::ptrdiff_t>(list->length);
        const auto found = std::lower_bound(ids.begin(), end, id);
        return found != end && *found == id &&
               Remove(*list, *list->block->slots[static_cast<size_t>(found - ids.begin())]);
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
        std::shared_ptr<const List> list = m_list.load(std::memory_order_acquire);
        if (!list || address == nullptr)
        {
            return 0;
        }
        size_t removed = 0;
        for (size_t i = 0; i < list->length; ++i)
        {
            Subscription& subscription = *list->block->slots[i];
            if ((subscription.target == address || subscription.ownerAddress == address) && Remove(*list, subscription))
            {
                ++removed;
            }
        }
        return removed;
    }

    void Clear() { m_list.store(nullptr, std::memory_order_release); }

    // Calls the handlers subscribed when the send begins, in subscription order.
    void Send(Args... args) const
    {
        std::shared_ptr<const List> list = m_list.load(std::memory_order_acquire);
        if (!list)
        {
            return;
        }
        const uint64_t now = m_removals.load(std::memory_order_acquire);
        // The list holds its block, and the block its subscriptions, until the send returns.
        const auto& slots = list->block->slots;
        for (size_t i = 0; i < list->length; ++i)
        {
            const Subscription& subscription = *slots[i];
            if (subscription.RemovedBy(now))
            {
                continue;
            }
            std::shared_ptr<const Platform::Component> owner;
            if (subscription.owned)
            {
                owner = subscription.owner.lock();
                if (!owner || owner->IsDestroyed())
                {
                    continue;
                }
            }
            subscription.handler(args...);
        }
    }

    // Subscriptions a send would call now: not removed, their owners (if any) not destroyed.
    size_t SubscriberCount() const
    {
        size_t count = 0;
        ForEachCallable([&count](const Subscription&) {
            ++count;
            return true;
        });
        return count;
    }
    // A send would call someone: a subscription not removed whose owner, if it has one, still
    // lives. The subscriber count leaves out the others too, so HasSubscribers answers the same.
    bool HasLiveSubscribers() const
    {
        bool any = false;
        ForEachCallable([&any](const Subscription&) {
            any = true;
            return false;
        });
        return any;
    }
    bool HasSubscribers() const { return HasLiveSubscribers(); }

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
        // The tick of the event's removal clock that unsubscribed it; 0 while subscribed.
        std::atomic<uint64_t> removedAt{0};

        // Removed before a send that read the removal clock at `now`.
        bool RemovedBy(uint64_t now) const
        {
            const uint64_t removed = removedAt.load(std::memory_order_acquire);
            return removed != 0 && removed <= now;
        }
        bool Removed() const { return removedAt.load(std::memory_order_acquire) != 0; }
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

    struct Block;

    // Immutable once installed: the first `length` slots of the block. Lists live in their
    // block (a list handed out shares the block's ownership), so a subscription allocates none.
    struct List
    {
        Block* block = nullptr;
        size_t length = 0;
    };

    // Slots shared by successive lists. A slot (its subscription, its id and the list that ends
    // with it) is written once, by the writer that claimed it, before a list holding it is
    // installed; lists hold no slot past their length.
    struct Block
    {
        explicit Block(size_t capacity) : slots(capacity), ids(capacity), lists(capacity + 1) {}
        std::vector<std::shared_ptr<Subscription>> slots;
        std::vector<SubscriptionId> ids; // the slots' ids, rising, for the search by id
        std::vector<List> lists;         // lists[n]: the first n slots
        std::atomic<size_t> claimed{0};
        // Subscriptions of this block unsubscribed so far.
        std::atomic<size_t> removed{0};
    };

    // The list of the first `length` slots of block, sharing the block's ownership.
    static std::shared_ptr<const List> ListOf(const std::shared_ptr<Block>& block, size_t length)
    {
        List& list = block->lists[length];
        list.block = block.get();
        list.length = length;
        return std::shared_ptr<const List>(block, &list);
    }

    static constexpr size_t MIN_CAPACITY = 8;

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
        auto added = std::make_shared<Subscription>();
        added->handler = std::move(handler);
        added->target = target;
        added->key = std::move(key);
        added->owner = std::move(owner.component);
        added->ownerAddress = owner.address;
        added->owned = owner.owned;
        std::shared_ptr<const List> current = m_list.load(std::memory_order_acquire);
        while (true)
        {
            std::shared_ptr<const List> next;
            size_t free = current ? current->length : 0;
            if (current && free < current->block->slots.size() &&
                current->block->claimed.compare_exchange_strong(free, free + 1, std::memory_order_acq_rel))
            {
                // The id is drawn once the slot is ours, after the ids of the slots before it.
                Block& block = *current->block;
                added->id = Detail::NextSubscriptionId();
                block.slots[free] = added;
                block.ids[free] = added->id;
                block.lists[free + 1] = List{&block, free + 1};
                // The new list shares the block's ownership through the current one's.
                next = std::shared_ptr<const List>(current, &block.lists[free + 1]);
            }
            else
            {
                next = Rebuild(current.get(), added);
            }
            if (m_list.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                return added->id;
            }
            // Another change came first; a slot claimed above stays unused.
        }
    }

    // A list in a new block: the subscriptions of `from` that can still be called, then `added`
    // (when given). Null when that leaves nothing.
    static std::shared_ptr<const List> Rebuild(const List* from, const std::shared_ptr<Subscription>& added)
    {
        std::vector<size_t> kept;
        if (from != nullptr)
        {
            kept.reserve(from->length);
            for (size_t i = 0; i < from->length; ++i)
            {
                // Subscriptions of gone owners can never be called again: they go here too.
                const Subscription& subscription = *from->block->slots[i];
                if (!subscription.Removed() && !subscription.OwnerGone())
                {
                    kept.push_back(i);
                }
            }
        }
        const size_t length = kept.size() + (added ? 1 : 0);
        if (length == 0)
        {
            return nullptr;
        }
        auto block = std::make_shared<Block>(std::max(MIN_CAPACITY, 2 * length));
        for (size_t i = 0; i < kept.size(); ++i)
        {
            block->slots[i] = from->block->slots[kept[i]];
            block->ids[i] = from->block->ids[kept[i]];
        }
        if (added)
        {
            added->id = Detail::NextSubscriptionId();
            block->slots[kept.size()] = added;
            block->ids[kept.size()] = added->id;
        }
        block->claimed.store(length, std::memory_order_relaxed);
        return ListOf(block, length);
    }

    // Stamps the subscription, found in list, as removed; false when it already was.
    bool Remove(const List& list, Subscription& subscription)
    {
        const uint64_t tick = m_removals.fetch_add(1, std::memory_order_acq_rel) + 1;
        uint64_t subscribed = 0;
        if (!subscription.removedAt.compare_exchange_strong(subscribed, tick, std::memory_order_acq_rel))
        {
            return false;
        }
        const size_t removed = list.block->removed.fetch_add(1, std::memory_order_acq_rel) + 1;
        if (2 * removed > list.length)
        {
            Compact();
        }
        return true;
    }

    // Moves the live subscriptions to a new block once half of the list is removed.
    void Compact()
    {
        std::shared_ptr<const List> current = m_list.load(std::memory_order_acquire);
        while (current && 2 * current->block->removed.load(std::memory_order_acquire) > current->length)
        {
            std::shared_ptr<const List> next = Rebuild(current.get(), nullptr);
            if (m_list.compare_exchange_weak(current, next, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                return;
            }
        }
    }

    bool RemoveLatest(const void* target, const Detail::HandlerKey& key)
    {
        std::shared_ptr<const List> list = m_list.load(std::memory_order_acquire);
        for (size_t i = list ? list->length : 0; i-- > 0;)
        {
            Subscription& candidate = *list->block->slots[i];
            if (!candidate.Removed() && candidate.target == target && candidate.key && candidate.key->Equals(key) &&
                Remove(*list, candidate))
            {
                return true;
            }
        }
        return false;
    }

    // Calls visit(subscription) for each subscription a send would call now, while it answers true.
    template <class Visit>
    void ForEachCallable(Visit&& visit) const
    {
        std::shared_ptr<const List> list = m_list.load(std::memory_order_acquire);
        const uint64_t now = m_removals.load(std::memory_order_acquire);
        for (size_t i = 0; list && i < list->length; ++i)
        {
            const Subscription& subscription = *list->block->slots[i];
            if (!subscription.RemovedBy(now) && !subscription.OwnerGone() && !visit(subscription))
            {
                return;
            }
        }
    }

    std::atomic<std::shared_ptr<const List>> m_list;
    // Ticks once per unsubscription; a send skips what was removed at or before the tick it read.
    std::atomic<uint64_t> m_removals{0};
};

} // namespace Core::Events
