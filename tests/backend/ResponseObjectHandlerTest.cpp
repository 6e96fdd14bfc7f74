/*
 * Checks how a decoded reply becomes a view of hits, order, helper objects and extra data, and how
 * that view shares documents with the cache. Building a view stores its known documents in the
 * cache, where the newer update time wins. Reading a hit asks the cache first and falls back to
 * the copy the view itself parsed. The views of one test share one cache, so the order in which
 * they are built decides the values read later.
 */
#include "backend/GrovikEvents.h"
#include "backend/QueueItem.h"
#include "backend/ResponseObjectHandler.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/JSON.h"

#include <gtest/gtest.h>

using Grovik::ResponseObjectHandler;
using Grovik::ServerCache;

namespace
{

class ViewDocument : public Grovik::ServerObjectDocument
{
public:
    int32_t value = 0;

protected:
    void AddMappings() override
    {
        ServerObjectDocument::AddMappings();
        AddMapping("value", &ViewDocument::value);
    }
};

// Adds nothing to its parent, so the two differ in class alone. That is what the helper getters
// are tested on: one accepts subclasses, the other wants the exact class.
class ViewDocumentChild : public ViewDocument
{
};

class ResponseObjectHandlerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Grovik::ServerObjectFactory::RegisterType<ViewDocument>("view_document");
        Grovik::ServerObjectFactory::RegisterType<ViewDocumentChild>("view_document_child");
        // A new cache for each test, so documents stored by one test cannot decide which update
        // wins in another.
        m_cache = std::make_shared<ServerCache>(nullptr);
    }

    std::shared_ptr<ResponseObjectHandler> View(const std::string& json)
    {
        return std::make_shared<ResponseObjectHandler>(JSON::JsonDecode(json).AsTable(), m_cache);
    }

    std::shared_ptr<ServerCache> m_cache;
};

} // namespace

TEST_F(ResponseObjectHandlerTest, OrderListsEveryIdWhileOnlyKnownObjectsBecomeHits)
{
    auto view = View(R"({"hits": {"A": {"object_type": "view_document", "object_id": "A", "value": 1},
                                  "B": {"object_type": "view_document", "object_id": "B", "value": 2},
                                  "U": {"object_type": "unknown_type", "object_id": "U"}},
                         "order": ["B", "X", "A", "U"], "creation_key": "key-1"})");
    // The order names four ids but just A and B become hits: X has no entry in hits and U has a
    // type nobody registered. Positions follow the order, so index 1 is X, 2 is A, 3 is U and 4 is
    // past the end.
    EXPECT_EQ(view->GetNumHits(), 4);
    EXPECT_EQ(view->GetNumHitIDs(), 2);
    EXPECT_EQ(view->GetObjectId(), std::string("B"));
    EXPECT_EQ(view->GetCreationKey(), std::string("key-1"));
    EXPECT_FALSE(view->GetHitFromIndex(1));
    EXPECT_FALSE(view->GetHitFromIndex(3));
    EXPECT_FALSE(view->GetHitFromIndex(4));
    EXPECT_EQ(view->GetHitFromIndex<ViewDocument>(2)->value, 1);
    EXPECT_TRUE(m_cache->CachedObjects().Contains("A"));
    EXPECT_FALSE(m_cache->CachedObjects().Contains("U"));

    // Without an order list, the order is taken from the ids in hits.
    auto unordered = View(R"({"hits": {"P": {"object_type": "view_document", "object_id": "P"}}})");
    EXPECT_EQ(unordered->GetOrder(), std::vector<std::string>{"P"});
    EXPECT_FALSE(View(R"({"hits": {}, "order": []})")->GetObjectId());
}

TEST_F(ResponseObjectHandlerTest, TheNewerUpdateWinsInTheCacheAndTheViewFallsBackToItsOwnCopy)
{
    auto first = View(R"({"hits": {"D": {"object_type": "view_document", "object_id": "D", "updated_on": 100, "value": 1}}, "order": ["D"]})");
    // The mark is set on the entry before a newer document replaces it, to show that the
    // replacement takes it over.
    m_cache->SetCacheItemImportant("D", true);
    // The stored copy and this one both carry 100, and the cache replaces on a later time alone.
    // This view therefore reads value 1 from the cache although it parsed 2 itself.
    auto same = View(R"({"hits": {"D": {"object_type": "view_document", "object_id": "D", "updated_on": 100, "value": 2}}, "order": ["D"]})");
    EXPECT_EQ(same->GetHit<ViewDocument>("D")->value, 1) << "equal update times keep the stored document";
    // 101 is later than 100, so this document replaces the entry, and the first view reads 3
    // without being rebuilt.
    auto newer = View(R"({"hits": {"D": {"object_type": "view_document", "object_id": "D", "updated_on": 101, "value": 3}}, "order": ["D"]})");
    EXPECT_EQ(first->GetHit<ViewDocument>("D")->value, 3) << "every view reads the cache's newest copy";
    EXPECT_TRUE(m_cache->CachedObjects().Find("D")->isImportant) << "a replacing entry keeps the importance";
    m_cache->RemoveObject("D");
    EXPECT_EQ(first->GetHit<ViewDocument>("D")->value, 1) << "without a cache entry the view's own copy answers";
    EXPECT_EQ(same->GetHit<ViewDocument>("D")->value, 2);
}

TEST_F(ResponseObjectHandlerTest, NonStandardRepliesAndExtraDataAreNormalised)
{
    std::vector<size_t> extraSizes;
    const auto subscription = Grovik::Utils::GrovikEvents::ReceivedExtraData.Subscribe(
        [&](const Grovik::Utils::GrovikEvents::ExtraData& data) { extraSizes.push_back(data.size()); });

    // There is no hits or order here. The object_id names the main hit, S, and the other document
    // in the reply becomes a helper object. A creation_key inside extra_data wins over the one
    // beside it.
    auto single = View(R"({"object_id": "S", "S": {"object_type": "view_document", "object_id": "S", "value": 4},
                           "child": {"object_type": "view_document_child", "object_id": "child"},
                           "extra_data": {"creation_key": "from-extra", "bonus": {"object_type": "view_document", "object_id": "bonus"}},
                           "creation_key": "from-reply"})");
    EXPECT_EQ(single->GetOrder(), std::vector<std::string>{"S"});
    EXPECT_EQ(single->GetHit<ViewDocument>("S")->value, 4);
    EXPECT_EQ(single->GetCreationKey(), std::string("from-extra"));
    EXPECT_TRUE(single->GetHelperObject<ViewDocument>("child")) << "a subclass counts for the id getter";
    EXPECT_FALSE(single->GetHelperObject<ViewDocument>()) << "but not for the exact-class getter";
    EXPECT_EQ(single->GetHelperObjects<ViewDocumentChild>().size(), 1u);
    EXPECT_FALSE(m_cache->CachedObjects().Contains("bonus")) << "extra-data objects stay out of the cache";

    View(R"({"hits": {}, "order": [], "extra_data": {"freeze_requests": true}})");
    // The listener writes to a local vector, so it has to be removed before the test returns.
    Grovik::Utils::GrovikEvents::ReceivedExtraData.Unsubscribe(subscription);
    // The first extra_data held creation_key and bonus but reports size 1, and the second held
    // just freeze_requests and reports 0. Those two settings are not passed on to listeners, yet
    // the event is still raised when nothing else remains.
    EXPECT_EQ(extraSizes, (std::vector<size_t>{1, 0}));
}
