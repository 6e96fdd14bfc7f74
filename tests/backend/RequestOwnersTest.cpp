/*
 * Checks how request objects and image requests follow the life of the component that owns them,
 * using a live test backend, the real client queue and small probe classes. A request object built
 * with a live owner registers with it and gets its own group; destroying the owner cancels by that
 * group, which takes its callbacks off the shared queue item. The queue item itself stays, so the
 * reply still reaches other callers and the object cache. Delayed actions are tied to the owner in
 * the same way. Several tests destroy the owner while a request is under way, so the order of
 * queueing, pumping and destroying matters.
 */
#include "BackendFixture.h"

#include "backend/BaseServer.h"
#include "backend/RequestBaseBehaviour.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/PopupBase.h"
#include "core/WebImage.h"

#include <memory>

using TestSupport::ContentReply;

namespace OwnersProbe
{

class ProbeServer : public Grovik::BaseServer
{
public:
    using Grovik::BaseServer::BaseServer;

    // GET "owner-probe" under this object's group; the callbacks log into `log`.
    std::string Fetch(CallbackLog& log)
    {
        // Builds a fresh request each time with the same endpoint and arguments, so two objects
        // that fetch share a queue item because their calls are equal, not because they pass the
        // same request.
        auto request = std::make_shared<Grovik::Request>();
        request->endpoint = "owner-probe";
        request->requestData.args.Set("limit", JsonValue(1000));
        return Grovik::Server::Instance()->QueueRequest(request, GetRequestGroup(), log.Error(), log.Finished(),
                                                        log.Cache(), 0);
    }
};

class Owner : public Grovik::RequestBaseBehaviour
{
};

class ProbePopup : public PopupBase
{
};

class ProbeDoc : public Grovik::ServerObjectDocument
{
protected:
    void AddMappings() override { ServerObjectDocument::AddMappings(); }
};

} // namespace OwnersProbe

using OwnersProbe::Owner;
using OwnersProbe::ProbeServer;

namespace
{

// A reply with one document. Its id has to agree in three places: the key in hits, the object_id
// inside the document and the entry in order.
JsonTable ProbeResources()
{
    const JsonValue doc(JsonTable{{"object_type", JsonValue("owner_probe_doc")},
                                  {"object_id", JsonValue("probe-1")},
                                  {"updated_on", JsonValue(int64_t{1000})}});
    return JsonTable{{"hits", JsonValue(JsonTable{{"probe-1", doc}})},
                     {"order", JsonValue(JsonList{JsonValue("probe-1")})}};
}

class RequestOwnersTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // The type name must be registered before a reply arrives, because the object_type in the
        // reply is what selects the class to build.
        Grovik::ServerObjectFactory::RegisterType<OwnersProbe::ProbeDoc>("owner_probe_doc");
    }

    template <class C>
    C* MakeComponent(const std::string& name)
    {
        return Platform::Engine::Get().CreateObject(name)->AddComponent<C>();
    }

    // Destroys the whole scene object that carries the component, which is how an owner goes away
    // in these tests.
    void Destroy(Platform::Component* component) { Platform::Engine::Get().Destroy(component->Object()); }
};

} // namespace

TEST_F(RequestOwnersTest, EachOwnedObjectGetsItsOwnGroupAndUnownedOnesNone)
{
    Owner* owner = MakeComponent<Owner>("owner");
    // Reading the next number does not take it: with first = 5, a gets 5, b gets 6, and the last
    // check reads 7.
    const int first = Grovik::BaseServer::NextInstanceId();
    ProbeServer a(owner);
    ProbeServer b(owner);
    EXPECT_EQ(a.GetRequestGroup(), "OwnersProbe.ProbeServer" + std::to_string(first));
    EXPECT_EQ(b.GetRequestGroup(), "OwnersProbe.ProbeServer" + std::to_string(first + 1));
    EXPECT_EQ(owner->RegisteredServers(), (std::vector<Grovik::BaseServer*>{&a, &b}));

    Owner* gone = MakeComponent<Owner>("gone");
    Destroy(gone);
    ProbeServer unowned(nullptr);
    // No frame runs between Destroy and this constructor, so the owner has to count as gone from
    // the moment Destroy returns. The result is the same as with a null owner: an empty group.
    ProbeServer late(gone);
    EXPECT_EQ(unowned.GetRequestGroup(), "");
    EXPECT_EQ(late.GetRequestGroup(), "");
    EXPECT_FALSE(late.HasRequestGroup());
    EXPECT_EQ(Grovik::BaseServer::NextInstanceId(), first + 2) << "no live owner, no number taken";
}

TEST_F(RequestOwnersTest, DestroyedOwnerHearsNothingWhileOthersAndTheCacheStillGetTheReply)
{
    StoreIdentity();
    // One reply is enough for the three fetches below, since they share one queue item and so make
    // one call.
    s_live->Enqueue("GET", "owner-probe", ContentReply::Ok(ProbeResources()));
    Owner* leaving = MakeComponent<Owner>("leaving");
    Owner* staying = MakeComponent<Owner>("staying");
    ProbeServer leavingServer(leaving);
    ProbeServer stayingServer(staying);
    ProbeServer unowned(nullptr);
    CallbackLog leavingLog;
    CallbackLog stayingLog;
    CallbackLog unownedLog;
    const std::string key = leavingServer.Fetch(leavingLog);
    EXPECT_EQ(stayingServer.Fetch(stayingLog), key) << "the same call joins one queue item";
    unowned.Fetch(unownedLog);
    ASSERT_EQ(Client()->GetRequestQueue().Find(key)->get()->callbacks.size(), 3u);

    Destroy(leaving);
    // Checked without running a frame first: the callbacks leave the queue item during Destroy,
    // taking the count from 3 to 2.
    EXPECT_EQ(Client()->GetRequestQueue().Find(key)->get()->callbacks.size(), 2u);
    leavingServer.CancelRequests(); // a second cancel changes nothing
    ASSERT_TRUE(PumpUntil([&] { return stayingLog.Answers() > 0 && unownedLog.Answers() > 0; }));
    Frames(3);

    // Cache callbacks are counted apart from answers, so the sum is zero only if neither kind
    // reached the destroyed owner.
    EXPECT_EQ(leavingLog.Answers() + leavingLog.cached.size(), 0u);
    EXPECT_EQ(stayingLog.finished.size(), 1u);
    EXPECT_EQ(unownedLog.finished.size(), 1u);
    EXPECT_TRUE(Client()->GetObjectFromCache<OwnersProbe::ProbeDoc>("probe-1")) << "the reply still fills the cache";
    EXPECT_EQ(s_live->CallsTo("owner-probe").size(), 1u);
}

TEST_F(RequestOwnersTest, PopupDestroyedInFlightCancelsItsRequestsAndImages)
{
    StoreIdentity();
    ContentReply slow = ContentReply::Ok(ProbeResources());
    // The delay leaves time to destroy the popup between the call going out and its reply coming
    // in.
    slow.delay = std::chrono::milliseconds(100);
    s_live->Enqueue("GET", "owner-probe", slow);
    // The picture answers late too, so the popup is surely gone before any image outcome.
    ContentReply slowPicture = ContentReply::Ok();
    slowPicture.delay = std::chrono::milliseconds(1000);
    s_live->Enqueue("GET", "picture.png", slowPicture);
    auto* popup = MakeComponent<OwnersProbe::ProbePopup>("popup");
    ProbeServer server(popup);
    CallbackLog log;
    const std::string key = server.Fetch(log);

    std::vector<std::string> imageOutcomes;
    popup->ImageRequest(
        s_live->BaseUrl() + "picture.png", [&](const WebImage::ServerImage&) { imageOutcomes.push_back("image"); },
        [&](const std::string& error) { imageOutcomes.push_back(error); }, nullptr, "popup-images");
    // This request is started with an empty key, so it cannot be found again by key and the
    // popup's list keeps just the first one.
    popup->ImageRequest(s_live->BaseUrl() + "other.png", nullptr, nullptr, nullptr, "");
    EXPECT_EQ(popup->PendingImageRequests(), std::vector<std::string>{"popup-images"})
        << "an empty key is not remembered";
    EXPECT_EQ(WebImage::PendingRequestCount("popup-images"), 1u);

    // Let the call go out, then close the popup before the answer arrives.
    m_holdTimeInFlight = false;
    ASSERT_TRUE(PumpUntil([&] { return s_live->CallCount() > 0; }));
    Destroy(popup);
    EXPECT_EQ(WebImage::PendingRequestCount("popup-images"), 0u);
    // The item is still in the queue, with no callbacks left. Cancelling takes away the listeners
    // and not the call, which has already been sent.
    EXPECT_TRUE(Client()->GetRequestQueue().Find(key)->get()->callbacks.empty());

    m_holdTimeInFlight = true;
    // Seeing the document in the cache proves that the reply was handled. Without this wait the
    // empty log below could just mean that the reply had not come yet.
    ASSERT_TRUE(PumpUntil([&] { return Client()->GetObjectFromCache("probe-1") != nullptr; }));
    Frames(5);
    EXPECT_EQ(log.Answers() + log.cached.size(), 0u);
    EXPECT_TRUE(imageOutcomes.empty());
}

TEST_F(RequestOwnersTest, CancelKeepsTheRegisteredObjectsAndForgetsTheImageKeys)
{
    Owner* owner = MakeComponent<Owner>("owner");
    ProbeServer server(owner);
    owner->ImageRequest(s_live->BaseUrl() + "a.png", nullptr, nullptr, nullptr, "k1");
    owner->ImageRequest(s_live->BaseUrl() + "b.png", nullptr, nullptr, nullptr, "k2");
    EXPECT_EQ(owner->PendingImageRequests(), (std::vector<std::string>{"k1", "k2"}));
    // Cancelling ends what is pending but does not undo the registration, so the owner can cancel
    // again later for the same server object.
    owner->CancelRequests();
    EXPECT_TRUE(owner->PendingImageRequests().empty());
    EXPECT_EQ(WebImage::PendingRequestCount("k1") + WebImage::PendingRequestCount("k2"), 0u);
    EXPECT_EQ(owner->RegisteredServers(), std::vector<Grovik::BaseServer*>{&server});
    // With nothing pending any more, a repeated cancel has to pass without effect.
    owner->CancelRequests();

    // A request object released first leaves the owner's list; an owner released first is
    // forgotten by its request objects.
    {
        ProbeServer shortLived(owner);
        EXPECT_EQ(owner->RegisteredServers().size(), 2u);
    }
    EXPECT_EQ(owner->RegisteredServers(), std::vector<Grovik::BaseServer*>{&server});
    // From here the server object outlives its owner. Its CancelRequests below must work without
    // reaching for the owner that is gone.
    Destroy(owner);
    Frames(2);
    server.CancelRequests();
}

TEST_F(RequestOwnersTest, DelayedActionsRunOnGameTimeAndNeverAfterDestruction)
{
    Owner* owner = MakeComponent<Owner>("owner");
    Owner* doomed = MakeComponent<Owner>("doomed");
    std::vector<std::string> ran;
    // A wait of zero frames runs the action inside the call itself, which is why the check follows
    // with no frame in between.
    owner->RunActionAfterFrame(0, [&] { ran.push_back("now"); });
    EXPECT_EQ(ran, std::vector<std::string>{"now"});
    owner->RunActionAfterDelay(0.5f, [&] { ran.push_back("delay"); });
    owner->RunActionAfterFrame(3, [&] { ran.push_back("frames"); });
    doomed->RunActionAfterDelay(0.1f, [&] { ran.push_back("doomed delay"); });
    doomed->RunActionAfterFrame(1, [&] { ran.push_back("doomed frame"); });
    // Both actions of this owner are still waiting here. If either survived, it would show up in
    // the final list, since the frames below pass both 0.1 s and one frame.
    Destroy(doomed);

    // Two frames are one short of the three asked for; the next one runs the action.
    Frames(2);
    EXPECT_EQ(ran.size(), 1u);
    Frames(1);
    EXPECT_EQ(ran.back(), "frames");
    Frames(24); // 0.45 s in all
    EXPECT_EQ(ran.size(), 2u);
    // Frames last 1/60 s, so 0.5 s is 30 frames. The 27 frames so far make 0.45 s, and six more
    // bring the total to 33, or 0.55 s, which is past the delay.
    Frames(6);
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "frames", "delay"}));
}
