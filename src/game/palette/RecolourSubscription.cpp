#include "game/palette/RecolourSubscription.h"

#include "game/GameEvents.h"

#include "platform/Component.h"

#include <utility>
#include <vector>

// The started subscriptions in start order, with holes where some stopped; holes go once no
// send walks the list and they outnumber the started.
class RecolourList
{
public:
    static RecolourList& Get()
    {
        // Never destroyed: owners may go during static destruction.
        static RecolourList* list = new RecolourList();
        return *list;
    }

    void Add(RecolourSubscription& subscription)
    {
        if (m_started == 0)
        {
            m_restart = GameEvents::Restart.Subscribe([](bool) { Get().Send(); });
            m_gameOver = GameEvents::GameOver.Subscribe([] { Get().Send(); });
        }
        subscription.m_slot = m_entries.size();
        m_entries.push_back(&subscription);
        ++m_started;
    }

    void Remove(RecolourSubscription& subscription)
    {
        m_entries[subscription.m_slot] = nullptr;
        subscription.m_slot = RecolourSubscription::NOT_LISTED;
        if (--m_started == 0)
        {
            GameEvents::Restart.Unsubscribe(m_restart);
            GameEvents::GameOver.Unsubscribe(m_gameOver);
            m_restart = Core::Events::NO_SUBSCRIPTION;
            m_gameOver = Core::Events::NO_SUBSCRIPTION;
        }
        Compact();
    }

    size_t Started() const { return m_started; }

private:
    // What one Restart or GameOver does: entries added during the send come after `end`, and
    // a send begun by a recolour walks the list by itself.
    void Send()
    {
        struct Walk
        {
            RecolourList& list;
            explicit Walk(RecolourList& walked) : list(walked) { ++list.m_sending; }
            ~Walk()
            {
                --list.m_sending;
                list.Compact();
            }
        } walk(*this);
        const size_t end = m_entries.size();
        for (size_t i = 0; i < end; ++i)
        {
            RecolourSubscription* subscription = m_entries[i];
            if (subscription == nullptr || (subscription->m_owner != nullptr && subscription->m_owner->IsDestroyed()))
            {
                continue;
            }
            subscription->m_recolour();
        }
    }

    // Drops the holes while no send walks the list and they are the larger part.
    void Compact()
    {
        const size_t holes = m_entries.size() - m_started;
        if (m_sending > 0 || holes <= m_started)
        {
            return;
        }
        size_t kept = 0;
        for (RecolourSubscription* subscription : m_entries)
        {
            if (subscription != nullptr)
            {
                subscription->m_slot = kept;
                m_entries[kept++] = subscription;
            }
        }
        m_entries.resize(kept);
    }

    std::vector<RecolourSubscription*> m_entries;
    size_t m_started = 0;
    int m_sending = 0;
    Core::Events::SubscriptionId m_restart = Core::Events::NO_SUBSCRIPTION;
    Core::Events::SubscriptionId m_gameOver = Core::Events::NO_SUBSCRIPTION;
};

void RecolourSubscription::Start(const Platform::Component* owner, std::function<void()> recolour)
{
    Stop();
    m_owner = owner;
    m_recolour = std::move(recolour);
    RecolourList::Get().Add(*this);
}

void RecolourSubscription::Stop()
{
    if (m_slot != NOT_LISTED)
    {
        RecolourList::Get().Remove(*this);
    }
}

size_t RecolourSubscription::StartedCount()
{
    return RecolourList::Get().Started();
}
