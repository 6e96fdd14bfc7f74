/*
 * Tests how palettes are fetched, put in order, chosen by level and painted onto the scene. The
 * loopback backend gets its replies queued before a manager is created or told of a new player,
 * and the helpers then pump until the answer has been handled. Other tests skip the network and
 * hand a view of cached documents straight to GetPaletteSuccess. A settable clock drives both the
 * client and the backend, so moving it forward makes cached answers stale and later replies newer.
 * The last fixture adds a small scene whose colours are compared after start, restart and game
 * over.
 */
#include "backend/BackendFixture.h"

#include "backend/RequestBaseBehaviour.h"
#include "backend/objects/Player.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "game/ContentDocuments.h"
#include "game/GameEvents.h"
#include "game/LevelManager.h"
#include "game/Pole.h"
#include "game/ZorblitGameSettingsManager.h"
#include "game/ZorblitServer.h"
#include "game/palette/CameraBackColour.h"
#include "game/palette/ColourController.h"
#include "game/palette/UIColourController.h"
#include "game/palette/ZorblitPaletteManager.h"
#include "platform/Camera.h"
#include "platform/MeshRenderer.h"
#include "platform/SceneObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using Core::Utils::BucketPalette;
using Core::Utils::SaveDataManager;
using Grovik::Utils::GrovikEvents;
using ZorblitServerObject::Palette;

namespace
{

constexpr int64_t START = 1800000000000;
// Kept at namespace level so the captureless clock functions can read it, and atomic so a read
// from another thread gets a whole value.
std::atomic<int64_t> s_now{START};

// The text of one palette document. The tests fill it by position, in the order id, client id,
// background, pole, smashable, solid. As every field is a string, the compiler does not notice two
// swapped colours.
struct PaletteFields
{
    std::string id;
    std::string clientId;
    std::string background;
    std::string pole;
    std::string smashable;
    std::string solid;
};

JsonValue PaletteJson(const PaletteFields& fields, int64_t updated)
{
    return JsonValue(JsonTable{{"object_id", JsonValue(fields.id)},
                               {"object_type", JsonValue("palette")},
                               {"updated_on", JsonValue(updated)},
                               {"palette_type", JsonValue("spiral")},
                               {"client_id", JsonValue(fields.clientId)},
                               {"background", JsonValue(fields.background)},
                               {"pole", JsonValue(fields.pole)},
                               {"smashable", JsonValue(fields.smashable)},
                               {"solid", JsonValue(fields.solid)}});
}

// Each order uses the same object_id, so a newer one takes the earlier one's place in the cache
// instead of standing beside it.
JsonValue OrderJson(const std::vector<std::string>& ids, int64_t updated)
{
    JsonList list;
    for (const std::string& id : ids)
    {
        list.push_back(JsonValue(id));
    }
    return JsonValue(JsonTable{{"object_id", JsonValue("palette_order")},
                               {"object_type", JsonValue("palette_order")},
                               {"updated_on", JsonValue(updated)},
                               {"ordered_palette_ids", JsonValue(list)}});
}

// The backend's answer to "palettes": the palettes as hits (in the given order) and the order
// beside them.
TestSupport::ContentReply PaletteReply(const std::vector<PaletteFields>& palettes, const std::vector<std::string>& order)
{
    // The hits are a table keyed by id, so their sequence travels separately in "order". That is
    // not the palette order the game follows, which is the helper document with
    // ordered_palette_ids. The documents are stamped with the current test clock, so a reply
    // queued after moving the clock is newer than what is cached.
    JsonTable hits;
    JsonList hitOrder;
    for (const PaletteFields& fields : palettes)
    {
        hits.Set(fields.id, PaletteJson(fields, s_now.load()));
        hitOrder.push_back(JsonValue(fields.id));
    }
    JsonTable helpers{{"palette_order", OrderJson(order, s_now.load())}};
    return TestSupport::ContentReply::Ok(JsonTable{{"hits", JsonValue(hits)},
                                                   {"order", JsonValue(hitOrder)},
                                                   {"helper_objects", JsonValue(helpers)}});
}

// Distinct palettes p0, p1, ...: palette i has background 0000ii, pole 0100ii, smashable 0200ii,
// solid 0300ii (i in hex).
std::vector<PaletteFields> NumberedPalettes(int count)
{
    std::vector<PaletteFields> docs;
    for (int i = 0; i < count; ++i)
    {
        char index[16];
        // Two hex digits keep each colour six characters long: index 10 gives "0a", so its
        // background is "00000a". The mask makes the colours repeat from index 256 on, though the
        // ids stay distinct.
        std::snprintf(index, sizeof(index), "%02x", static_cast<unsigned>(i & 0xff));
        docs.push_back({"p" + std::to_string(i), "Numbered" + std::to_string(i), std::string("0000") + index,
                         std::string("0100") + index, std::string("0200") + index, std::string("0300") + index});
    }
    return docs;
}

std::vector<std::string> IdsOf(const std::vector<PaletteFields>& docs)
{
    std::vector<std::string> ids;
    for (const PaletteFields& fields : docs)
    {
        ids.push_back(fields.id);
    }
    return ids;
}

std::vector<std::string> IdsOf(const std::vector<std::shared_ptr<Palette>>& palettes)
{
    std::vector<std::string> ids;
    for (const auto& palette : palettes)
    {
        // A null entry or a palette without an id becomes a readable word, so a bad list shows up
        // as a failed comparison rather than a crash.
        ids.push_back(palette ? palette->objectID.value_or("?") : "null");
    }
    return ids;
}

glm::vec4 Rgb(int r, int g, int b)
{
    return glm::vec4(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

// Matches the manager's darker shade for opaque colours only. The manager blends 15% opaque black
// in, which also moves alpha: an alpha of 0 becomes 0.15, while 1 stays 0.85 + 0.15 = 1. Here
// alpha is kept as it is.
glm::vec4 Darker(const glm::vec4& colour)
{
    return glm::vec4(glm::vec3(colour) * 0.85f, colour.a);
}

void ExpectColour(const glm::vec4& actual, const glm::vec4& expected, const std::string& what)
{
    for (int c = 0; c < 4; ++c)
    {
        // The tolerance absorbs float rounding but is far below one colour step, 1/255 or about
        // 0.004, so neighbouring numbered palettes are still told apart.
        EXPECT_NEAR(actual[c], expected[c], 1e-5f) << what << " channel " << c;
    }
}

class PaletteManagerTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // The clock outlives each test and some tests move it forward, so it has to go back to its
        // start value here.
        s_now = START;
        Core::Utils::Date::SetClockForTesting([] { return s_now.load(); });
        // The client and the backend must read the same clock. Otherwise the age of a cached
        // answer and the times in the documents would not fit together.
        s_live->SetClock([] { return s_now.load(); });
        StoreIdentity();
        ASSERT_NE(ZorblitServer::Instance(), nullptr);
        ASSERT_NE(ZorblitGameSettingsManager::Instance(), nullptr);
        // Several tests switch this flag on, and with it set the level no longer decides the
        // palette.
        SaveDataManager::SetBool(BucketPalette::COLOR_BLIND_ON, false);
    }

    // Counts the calls since the test's start, so the numbers given to Settle are running totals:
    // 1 after the first fetch, 2 after the second.
    size_t PaletteCalls() const { return s_live->CallsTo("palettes").size(); }

    // Runs until the backend has had `calls` palette calls and the last answer was handled.
    void Settle(size_t calls)
    {
        ZorblitPaletteManager* manager = ZorblitPaletteManager::Instance();
        const std::string key = manager != nullptr ? manager->GetPaletteRequestKey() : std::string();
        // Both conditions are needed: the backend has seen the call before the client has handled
        // its answer, and the key alone is also inactive before anything was sent. A failed ASSERT
        // leaves only this helper, and the calling test goes on.
        ASSERT_TRUE(PumpUntil([&] { return PaletteCalls() >= calls && !Client()->KeyExistsAndIsActive(key); }));
        // The wait ends at "at least" this many calls, so the exact count is checked separately to
        // catch a surplus request.
        EXPECT_EQ(PaletteCalls(), calls);
    }

    // The manager, created with its first fetch answered by `reply`; runs until that fetch ended.
    ZorblitPaletteManager* StartManager(const TestSupport::ContentReply& reply)
    {
        // The reply has to be queued before Instance(), since creating the manager is what starts
        // the fetch.
        s_live->Enqueue("GET", "palettes", reply);
        ZorblitPaletteManager* manager = ZorblitPaletteManager::Instance();
        EXPECT_NE(manager, nullptr);
        Settle(1);
        return manager;
    }

    // A manager holding these palettes in this order, taken from a view of documents.
    ZorblitPaletteManager* ManagerWith(const std::vector<PaletteFields>& docs)
    {
        s_live->Enqueue("GET", "palettes", PaletteReply(docs, IdsOf(docs)));
        ZorblitPaletteManager* manager = ZorblitPaletteManager::Instance();
        // Waits for the list to fill rather than for the request to end. The size is the signal,
        // so docs must not be empty: an empty list would match before any answer came.
        EXPECT_TRUE(PumpUntil([&] { return manager->GetPalettes().size() == docs.size(); }));
        return manager;
    }

    static std::shared_ptr<Grovik::ServerObjectDocument> MakeDocument(const JsonValue& source)
    {
        // The factory picks the class from object_type. An unknown type fails the test here and
        // gives null, which callers would then store.
        std::shared_ptr<Grovik::ServerObjectDocument> built =
            Grovik::ServerObjectFactory::CreateInstanceFor(source["object_type"]);
        EXPECT_NE(built, nullptr);
        if (built != nullptr)
        {
            built->ParseResponse(source, true);
        }
        return built;
    }

    // A view of cached documents: the palettes as hits, the order (when given) as helper.
    std::shared_ptr<Grovik::ResponseObjectHandler> View(const std::vector<PaletteFields>& hits,
                                                        const std::vector<std::string>* order)
    {
        // Each view's documents are newer than the cached ones, so the cache takes them.
        ++m_version;
        std::vector<std::shared_ptr<Grovik::ServerObjectDocument>> hitDocuments;
        for (const PaletteFields& fields : hits)
        {
            // The clock stands still between views, so the counter supplies the newer time: the
            // second view made at START is stamped START + 2.
            hitDocuments.push_back(MakeDocument(PaletteJson(fields, s_now.load() + m_version)));
        }
        std::vector<std::shared_ptr<Grovik::ServerObjectDocument>> helpers;
        // A null order means no order document at all, while an empty vector still gives a
        // document with an empty list. The tests need both cases.
        if (order != nullptr)
        {
            helpers.push_back(MakeDocument(OrderJson(*order, s_now.load() + m_version)));
        }
        // The handler gets the cache as well as the two lists, so the documents are stored under
        // their ids before it is built.
        for (const auto& document : hitDocuments)
        {
            Client()->GetServerCache().SetObject(document->objectID.value_or(""), document);
        }
        for (const auto& document : helpers)
        {
            Client()->GetServerCache().SetObject(document->objectID.value_or(""), document);
        }
        return std::make_shared<Grovik::ResponseObjectHandler>(hitDocuments, helpers,
                                                               Client()->GetServerCachePointer());
    }

    static void SetEveryXLevels(int x)
    {
        // Writes into the live settings object, so the value holds until the next call. There is
        // no null check: the settings and their palette block must be loaded.
        ZorblitGameSettingsManager::Instance()->PeekGameSettings()->paletteGameSettings->changePaletteEveryXLevels = x;
    }

    // Completing a level moves the current level, so after SetLevel(n), with a change every level,
    // the scene shows palette n modulo the number of palettes.
    static void SetLevel(int level) { LevelManager::Instance()->SetLevelComplete(level); }

    int64_t m_version = 0;
};

// ---- fetching ----

TEST_F(PaletteManagerTest, FetchAsksThePaletteEndpointAndKeepsThePalettesInTheOrdersOrder)
{
    std::vector<PaletteFields> docs = NumberedPalettes(3);
    // Two palettes beyond the numbered ones: the first carries the client id "ColorBlind" and must
    // be found as the colour-blind palette while keeping its place in the list. The second is a
    // hit that the order does not name, so it must not appear.
    docs.push_back({"blind", "ColorBlind", "ffffff", "000000", "0000ff", "ff0000"});
    docs.push_back({"unlisted", "Extra", "111111", "222222", "333333", "444444"});
    ZorblitPaletteManager* manager = StartManager(PaletteReply(docs, {"p2", "blind", "p0", "p1"}));
    ASSERT_NE(manager, nullptr);

    ASSERT_EQ(PaletteCalls(), 1u);
    EXPECT_EQ(s_live->CallsTo("palettes").front().http.method, "GET");
    EXPECT_EQ(IdsOf(manager->GetPalettes()), (std::vector<std::string>{"p2", "blind", "p0", "p1"}));
    ASSERT_TRUE(manager->GetColorBlindPalette());
    EXPECT_EQ(manager->GetColorBlindPalette()->objectID, "blind");
    // The ids were compared above. This checks that the document behind the first id is the right
    // one: p2 has smashable "0200" followed by "02".
    EXPECT_EQ(manager->GetPalettes().front()->smashable, "020002");
    // The start-up step touches the same singleton.
    EXPECT_EQ(ZorblitPaletteManager::Instance(), manager);
    EXPECT_EQ(ZorblitPaletteManager::GetTypedInstance<ZorblitPaletteManager>(), manager);
}

TEST_F(PaletteManagerTest, AnswersAreReadThroughTheOrderAndOnlyAsFarAsTheHitsGo)
{
    // One real fetch fills the manager first, so the answers handed over below are the only thing
    // that changes the list.
    ZorblitPaletteManager* manager = ManagerWith(NumberedPalettes(2));
    ASSERT_EQ(manager->GetPalettes().size(), 2u);
    const std::vector<PaletteFields> three = NumberedPalettes(3);

    struct Case
    {
        const char* name;
        std::vector<PaletteFields> hits;
        // Tells a missing order document apart from one whose list is empty. Both have an empty
        // order vector in the table.
        bool withOrder;
        std::vector<std::string> order;
        std::vector<std::string> expected;
    };
    // In the case with the unknown id there are three hits, so the first three ids are read:
    // "gone", "p0" and "p1". The unknown one uses up a place, and "p2" in fourth position is not
    // reached.
    const std::vector<Case> cases = {
        {"order of the hits", three, true, {"p1", "p2", "p0"}, {"p1", "p2", "p0"}},
        {"no order takes nothing", three, false, {}, {}},
        {"empty order takes nothing", three, true, {}, {}},
        {"order shorter than the hits", three, true, {"p2"}, {"p2"}},
        // Only the first (number of hits) ids are read; an id without a hit is passed over.
        {"id without a hit", three, true, {"gone", "p0", "p1", "p2"}, {"p0", "p1"}},
        {"order longer than the hits", {three[0]}, true, {"p0", "p1", "p2"}, {"p0"}},
    };
    for (const Case& c : cases)
    {
        // The same manager serves each case, so the cases that take nothing also show that the
        // earlier list is dropped: the three palettes of the first case must be gone after the
        // second.
        manager->GetPaletteSuccess(View(c.hits, c.withOrder ? &c.order : nullptr));
        EXPECT_EQ(IdsOf(manager->GetPalettes()), c.expected) << c.name;
    }
    // A null handle changes nothing.
    manager->GetPaletteSuccess(View(three, &cases[0].order));
    // The list was filled just before, so there is something to lose if the null answer were
    // treated as an empty one.
    manager->GetPaletteSuccess(nullptr);
    EXPECT_EQ(manager->GetPalettes().size(), 3u);
}

TEST_F(PaletteManagerTest, NewPlayerFetchesAgainAFailureKeepsTheCachedAnswerAndASuccessReplacesIt)
{
    const std::vector<PaletteFields> docs = NumberedPalettes(3);
    ZorblitPaletteManager* manager = StartManager(PaletteReply(docs, {"p0", "p1", "p2"}));
    ASSERT_EQ(manager->GetPalettes().size(), 3u);

    // The cached answer has gone stale: the new player's fetch is answered from the cache at once
    // and still sent; its failure leaves the cached palettes.
    s_now = START + 60000;
    // The failure is queued before the event, because the event itself starts the request.
    s_live->Enqueue("GET", "palettes", TestSupport::ContentReply::Code(500, "Internal Server Error"));
    GrovikEvents::SendNewPlayerEvent(std::make_shared<GrovikObjects::Player>());
    // Checked before anything is pumped, and again after Settle, so neither the stale answer nor
    // the later failure may disturb the list.
    EXPECT_EQ(IdsOf(manager->GetPalettes()), (std::vector<std::string>{"p0", "p1", "p2"}));
    Settle(2);
    EXPECT_EQ(IdsOf(manager->GetPalettes()), (std::vector<std::string>{"p0", "p1", "p2"}));

    // A fresher reply replaces the list.
    s_now = START + 120000;
    // The moved clock stamps these documents later than the cached ones. The order now has two ids
    // for three hits, so a changed list proves the new reply was used.
    s_live->Enqueue("GET", "palettes", PaletteReply(docs, {"p2", "p0"}));
    GrovikEvents::SendNewPlayerEvent(std::make_shared<GrovikObjects::Player>());
    Settle(3);
    EXPECT_EQ(IdsOf(manager->GetPalettes()), (std::vector<std::string>{"p2", "p0"}));
}

TEST_F(PaletteManagerTest, ADestroyedManagerHearsNoLateAnswerOrNewPlayer)
{
    s_live->Enqueue("GET", "palettes", PaletteReply(NumberedPalettes(2), {"p0", "p1"}));
    ZorblitPaletteManager* manager = ZorblitPaletteManager::Instance();
    ASSERT_NE(manager, nullptr);
    // The key is read while the manager still exists, because it is needed for the wait after the
    // destruction. Settle can't be used there: it asks for the instance again.
    const std::string key = manager->GetPaletteRequestKey();
    Platform::SceneObject::Destroy(manager->Object());
    GrovikEvents::SendNewPlayerEvent(std::make_shared<GrovikObjects::Player>());
    // The answer arrives after the manager is gone (sanitizers catch a call into it).
    ASSERT_TRUE(PumpUntil([&] { return PaletteCalls() >= 1 && !Client()->KeyExistsAndIsActive(key); }));
    // One call in total means that the new-player event, sent after the destruction, started no
    // second fetch.
    EXPECT_EQ(PaletteCalls(), 1u);
}

// Counts the answers a palette request hands its delegate (kept outside the delegate, which may
// be destroyed before the answer comes).
struct PaletteAnswers
{
    int successes = 0;
    int failures = 0;
};

// Has only the delegate interface and is no request-owning component, so a request made for it has
// no group to join.
class PlainPaletteDelegate : public PaletteServer::IDelegate
{
public:
    explicit PlainPaletteDelegate(PaletteAnswers& answers) : m_answers(answers) {}
    void GetPaletteSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>&) override { ++m_answers.successes; }
    void GetPaletteFail(const JsonTable&) override { ++m_answers.failures; }

private:
    PaletteAnswers& m_answers;
};

// Being a RequestBaseBehaviour as well makes this a component that owns requests. It counts into
// the test's struct, so the numbers can still be read once the component has been destroyed.
class OwningPaletteDelegate : public Grovik::RequestBaseBehaviour, public PaletteServer::IDelegate
{
public:
    explicit OwningPaletteDelegate(PaletteAnswers* answers) : m_answers(answers) {}
    void GetPaletteSuccess(const std::shared_ptr<Grovik::ResponseObjectHandler>&) override { ++m_answers->successes; }
    void GetPaletteFail(const JsonTable&) override { ++m_answers->failures; }

private:
    PaletteAnswers* m_answers;
};

TEST_F(PaletteManagerTest, ARequestOwningDelegateOwnsTheRequestGroupAPlainOneDoesNot)
{
    const std::vector<PaletteFields> docs = NumberedPalettes(2);

    // A plain delegate: no group, nothing cancels the request, the answer reaches it.
    PaletteAnswers plainAnswers;
    PlainPaletteDelegate plain(plainAnswers);
    PaletteServer plainServer(&plain);
    EXPECT_FALSE(plainServer.HasRequestGroup());
    EXPECT_EQ(plainServer.GetDelegate(), &plain);
    s_live->Enqueue("GET", "palettes", PaletteReply(docs, IdsOf(docs)));
    const std::string plainKey = plainServer.GetPalettes<Palette>();
    ASSERT_TRUE(PumpUntil([&] { return PaletteCalls() >= 1 && !Client()->KeyExistsAndIsActive(plainKey); }));
    EXPECT_EQ(plainAnswers.successes, 1);
    EXPECT_EQ(plainAnswers.failures, 0);

    // A request-owning component: the request object joins its group, and once the component is
    // destroyed the late answer reaches nobody (the request object itself is still alive).
    PaletteAnswers ownerAnswers;
    auto* owner = Platform::SceneObject::Create("Owner")->AddComponent<OwningPaletteDelegate>(&ownerAnswers);
    // The request object is held by the test, not by the component, so it outlives the owner.
    // Silence after the destruction then comes from the owner leaving and not from the request
    // object's end.
    auto ownedServer = std::make_unique<PaletteServer>(owner);
    EXPECT_TRUE(ownedServer->HasRequestGroup());
    EXPECT_FALSE(ownedServer->GetRequestGroup().empty());
    EXPECT_EQ(owner->RegisteredServers(), (std::vector<Grovik::BaseServer*>{ownedServer.get()}));

    s_now = START + 60000; // the cached answer is stale: the request is sent again
    s_live->Enqueue("GET", "palettes", PaletteReply(docs, IdsOf(docs)));
    const std::string ownedKey = ownedServer->GetPalettes<Palette>();
    // The stale cached answer may be delivered inside GetPalettes, so the count is noted here and
    // only a rise after the destruction would be a failure.
    const int heardFromCache = ownerAnswers.successes;
    Platform::SceneObject::Destroy(owner->Object());
    // Waiting for the second call shows that the request really reached the backend and its answer
    // was dealt with, so the unchanged counts below mean something.
    ASSERT_TRUE(PumpUntil([&] { return PaletteCalls() >= 2 && !Client()->KeyExistsAndIsActive(ownedKey); }));
    EXPECT_EQ(ownerAnswers.successes, heardFromCache);
    EXPECT_EQ(ownerAnswers.failures, 0);
}

// ---- choosing a palette ----

TEST_F(PaletteManagerTest, PaletteIndexChangesEveryXLevelsAndCycles)
{
    struct Case
    {
        int count;
        int everyX;
        std::vector<int> expected; // for levels 0, 1, 2, ...
    };
    // With 10 palettes and a change every 2 levels, level 11 becomes 11 % 10 = 1 and then 1 / 2 =
    // 0. Reducing first also means that some palettes never come up: with 3 palettes and X = 2 the
    // highest index is (3 - 1) / 2 = 1.
    const std::vector<Case> cases = {
        {3, 1, {0, 1, 2, 0, 1, 2, 0}},
        // The level is reduced below the count first and only then divided.
        {10, 2, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 0, 0, 1}},
        {3, 2, {0, 0, 1, 0, 0, 1}},
        {4, 3, {0, 0, 0, 1, 0, 0, 0, 1}},
        {1, 1, {0, 0, 0}},
        // X below 1 counts as 1.
        {3, 0, {0, 1, 2, 0}},
        {3, -4, {0, 1, 2, 0}},
    };
    for (const Case& c : cases)
    {
        for (size_t level = 0; level < c.expected.size(); ++level)
        {
            EXPECT_EQ(ZorblitPaletteManager::PaletteIndexFor(static_cast<int>(level), c.count, c.everyX),
                      c.expected[level])
                << c.count << " palettes, every " << c.everyX << ", level " << level;
        }
    }
    // The edges: a negative level gives the first palette, a very large one still cycles (1000003
    // % 10 = 3), and without palettes there is no valid index, hence -1.
    EXPECT_EQ(ZorblitPaletteManager::PaletteIndexFor(-3, 3, 1), 0);
    EXPECT_EQ(ZorblitPaletteManager::PaletteIndexFor(1000003, 10, 1), 3);
    EXPECT_EQ(ZorblitPaletteManager::PaletteIndexFor(0, 0, 1), -1);
}

TEST_F(PaletteManagerTest, GetPaletteFollowsTheSettingsAndTheColourBlindFlag)
{
    const std::vector<PaletteFields> docs = NumberedPalettes(10);
    ZorblitPaletteManager* manager = ManagerWith(docs);
    ASSERT_EQ(manager->GetPalettes().size(), 10u);
    EXPECT_FALSE(manager->GetColorBlindPalette());

    SetEveryXLevels(2);
    // Levels 0 to 9 use p0 to p4 in pairs, and level 10 wraps to p0. p5 to p9 are loaded but out
    // of reach at this setting, as 9 / 2 = 4.
    const std::vector<std::string> everySecond = {"p0", "p0", "p1", "p1", "p2", "p2", "p3", "p3", "p4", "p4", "p0"};
    for (size_t level = 0; level < everySecond.size(); ++level)
    {
        auto palette = manager->GetPalette(static_cast<int>(level));
        ASSERT_TRUE(palette) << level;
        EXPECT_EQ(palette->objectID, everySecond[level]) << "level " << level;
    }
    SetEveryXLevels(1);
    EXPECT_EQ(manager->GetPalette(13)->objectID, "p3");

    // Colour-blind without such a palette: none, so every place takes its back-up colour.
    SaveDataManager::SetBool(BucketPalette::COLOR_BLIND_ON, true);
    // Ties the flag's key to its bucket, so moving it to another bucket fails here.
    EXPECT_EQ(SaveDataManager::Instance()->GetBucketForKey("COLOR_BLIND_ON")->GetBucketKey(), "BUCKET_PALETTE");
    EXPECT_FALSE(manager->GetPalette(0));
    // With the flag off level 4 would show p4, so getting the back-up colours proves that the flag
    // outranks the loaded palettes.
    SetLevel(4);
    ExpectColour(manager->GetColourForCurrentLevel(ColourLocation::SMASHABLE_SIDE), Rgb(0x5f, 0x28, 0xea), "blind");
    ExpectColour(manager->GetColourForCurrentLevel(ColourLocation::BACKGROUND), Rgb(0x2f, 0xff, 0xf6), "blind");

    // With one, every level gets it.
    std::vector<PaletteFields> withBlind = docs;
    withBlind.push_back({"blind", "ColorBlind", "ffffff", "000000", "0000ff", "ff0000"});
    // The order has three ids for eleven hits, so the list becomes p0, blind, p1 and the cycle
    // length drops from ten to three.
    const std::vector<std::string> blindOrder = {"p0", "blind", "p1"};
    manager->GetPaletteSuccess(View(withBlind, &blindOrder));
    for (int level : {0, 1, 7, 100})
    {
        ASSERT_TRUE(manager->GetPalette(level));
        EXPECT_EQ(manager->GetPalette(level)->objectID, "blind") << level;
    }
    SaveDataManager::SetBool(BucketPalette::COLOR_BLIND_ON, false);
    // With the flag off the colour-blind palette is an ordinary member of the cycle: level 1 lands
    // on it and level 2 on p1.
    EXPECT_EQ(manager->GetPalette(1)->objectID, "blind");
    EXPECT_EQ(manager->GetPalette(2)->objectID, "p1");

    // Nothing loaded: none.
    manager->GetPaletteSuccess(View(docs, nullptr));
    // A view without an order empties the list even though it has ten hits.
    EXPECT_FALSE(manager->HasPalettes());
    EXPECT_FALSE(manager->GetPalette(0));
}

// ---- colours ----

TEST_F(PaletteManagerTest, HexTextBecomesAColour)
{
    struct Case
    {
        const char* text;
        bool darker;
        glm::vec4 expected;
    };
    // Short forms double each digit: "#abc" reads as aabbcc, and "ff08" as ff, ff, 00 and alpha
    // 88. The last case blends 85% of alpha 0 with 15% of opaque black, giving alpha 0.15.
    const std::vector<Case> cases = {
        {"ff0000", false, {1, 0, 0, 1}},
        {"#ff0000", false, {1, 0, 0, 1}},
        {"ff0000", true, {0.85f, 0, 0, 1}},
        {"#5F28ea", false, Rgb(0x5f, 0x28, 0xea)},
        {"2ffff6", true, Darker(Rgb(0x2f, 0xff, 0xf6))},
        {"#abc", false, Rgb(0xaa, 0xbb, 0xcc)},
        {"ff000080", false, {1, 0, 0, 128 / 255.0f}},
        {"ff08", false, {1, 1, 0, 0x88 / 255.0f}},
        // Darker blends towards opaque black: a see-through colour becomes less so.
        {"ff000000", true, {0.85f, 0, 0, 0.15f}},
    };
    for (const Case& c : cases)
    {
        ExpectColour(ZorblitPaletteManager::GetColorFromHex(c.text, c.darker), c.expected, c.text);
    }

    // Empty or unreadable text: a random opaque colour, another one on each call.
    for (const char* text : {"", "#", "red", "ff", "12345", "gg0000", "#ff0000ff00", "##ff0000"})
    {
        // These texts fail on length (2, 5 or 10 digits, or none), on a character that is not a
        // hex digit, as in "red", or on a second "#". A single leading "#" is the one that is
        // skipped.
        glm::vec4 first = ZorblitPaletteManager::GetColorFromHex(text, false);
        glm::vec4 second = ZorblitPaletteManager::GetColorFromHex(text, false);
        EXPECT_FLOAT_EQ(first.a, 1.0f) << text;
        // Two calls on the same text have to differ, so a fixed replacement colour would not pass.
        EXPECT_NE(first, second) << text;
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_GE(first[c], 0.0f) << text;
            EXPECT_LE(first[c], 1.0f) << text;
        }
    }
}

TEST_F(PaletteManagerTest, EachLocationTakesItsPaletteTextOrTheBackUpColour)
{
    // Four different texts, so a location reading the wrong field can't pass by chance.
    Palette palette;
    palette.background = "000001";
    palette.pole = "000002";
    palette.smashable = "000003";
    palette.solid = "000004";
    struct Case
    {
        ColourLocation location;
        const char* withPalette;
        const char* withoutPalette;
        bool darker;
    };
    // The side and top of a part share one text and differ only in the darker flag. The flag
    // depends on the location alone, so it is expected with and without a palette.
    const std::vector<Case> cases = {
        {ColourLocation::BACKGROUND, "000001", "2ffff6", false},
        {ColourLocation::POLE_SIDE, "000002", "ffed00", false},
        {ColourLocation::POLE_TOP, "000002", "ffed00", true},
        {ColourLocation::SMASHABLE_SIDE, "000003", "5f28ea", false},
        {ColourLocation::SMASHABLE_TOP, "000003", "5f28ea", true},
        {ColourLocation::SOLID_SIDE, "000004", "ff5b00", false},
        {ColourLocation::SOLID_TOP, "000004", "ff5b00", true},
    };
    for (const Case& c : cases)
    {
        bool darker = false;
        EXPECT_EQ(ZorblitPaletteManager::GetColourForLocation(&palette, c.location, darker), c.withPalette);
        EXPECT_EQ(darker, c.darker) << static_cast<int>(c.location);
        // Reset because the first call leaves the flag true for the tops, and the second call has
        // to set it by itself.
        darker = false;
        EXPECT_EQ(ZorblitPaletteManager::GetColourForLocation(nullptr, c.location, darker), c.withoutPalette);
        EXPECT_EQ(darker, c.darker) << static_cast<int>(c.location);
    }
    // A location the game does not know: empty text, the flag as it was.
    for (bool before : {false, true})
    {
        // Run with both starting values, since either one alone could not tell "left as it was"
        // from "set to that value".
        bool darker = before;
        EXPECT_EQ(ZorblitPaletteManager::GetColourForLocation(&palette, static_cast<ColourLocation>(7), darker), "");
        EXPECT_EQ(darker, before);
    }
    // A palette lacking a colour gives empty text (a random colour once converted).
    Palette partial;
    // The back-up colours replace a missing palette, not a missing field: an existing palette with
    // no solid colour gives empty text.
    bool darker = false;
    EXPECT_EQ(ZorblitPaletteManager::GetColourForLocation(&partial, ColourLocation::SOLID_SIDE, darker), "");
}

// ---- colouring the scene ----

class PaletteColouringTest : public PaletteManagerTest
{
protected:
    // Plain pointers into components that belong to their scene objects. They must not be used
    // once the object has been destroyed.
    struct Scene
    {
        Platform::MeshRenderer* breakable = nullptr;
        Platform::MeshRenderer* solid = nullptr;
        Platform::MeshRenderer* pole = nullptr;
        Platform::MeshRenderer* ball = nullptr;
        Platform::Camera* camera = nullptr;
        Platform::Graphic* image = nullptr;
        Platform::Graphic* text = nullptr;
        Platform::Graphic* untouched = nullptr;
    };

    // A grey that no numbered palette and no back-up colour uses, so a place that was never
    // painted is recognised.
    static constexpr glm::vec4 DESIGNER{0.5f, 0.5f, 0.5f, 1.0f};

    static Platform::MeshRenderer* Segment(const std::string& name, bool breakable)
    {
        Platform::SceneObject* object = Platform::SceneObject::Create(name);
        auto* renderer = object->AddComponent<Platform::MeshRenderer>();
        // Both colours are set to the designer's grey before the controller is added, so whatever
        // shows later was painted by the controller.
        renderer->GetMaterial().SetColor(Platform::Material::COLOR, DESIGNER);
        renderer->GetMaterial().SetColor(Platform::Material::TOP_COLOR, DESIGNER);
        ColourController::AddForRingSegment(*object, breakable);
        return renderer;
    }

    // Ring segments, the pole, the camera, a UI panel and a bare ball renderer; started.
    Scene BuildScene()
    {
        Scene scene;
        scene.breakable = Segment("Breakable", true);
        scene.solid = Segment("Solid", false);
        Pole* pole = Pole::CreateForGameScene();
        scene.pole = pole->GetComponent<Platform::MeshRenderer>();
        // A pole made for the game scene already wears the back-up colours. Without this
        // overwrite, a pole that its controller never painted would still pass the tests that
        // expect them.
        scene.pole->GetMaterial().SetColor(Platform::Material::COLOR, DESIGNER);
        scene.pole->GetMaterial().SetColor(Platform::Material::TOP_COLOR, DESIGNER);

        Platform::SceneObject* cameraObject = Platform::SceneObject::Create("Camera");
        scene.camera = cameraObject->AddComponent<Platform::Camera>();
        scene.camera->SetBackgroundColor(DESIGNER);
        cameraObject->AddComponent<CameraBackColour>();

        Platform::SceneObject* panel = Platform::SceneObject::Create("Panel");
        scene.image = panel->AddComponent<Platform::Image>(DESIGNER);
        Platform::Text* text = Platform::SceneObject::Create("Label", panel)->AddComponent<Platform::Text>("12");
        text->SetColor(DESIGNER);
        scene.text = text;
        auto* ui = panel->AddComponent<UIColourController>();
        // Only the first entry counts.
        ui->SetColourData({{"", ColourLocation::SOLID_SIDE}, {"", ColourLocation::BACKGROUND}});
        // The image and the text share one controller, so both must show its first entry, the
        // solid colour, and not the background of the second.
        ui->SetImages({scene.image});
        ui->SetTexts({scene.text});

        Platform::SceneObject* emptyPanel = Platform::SceneObject::Create("EmptyPanel");
        scene.untouched = emptyPanel->AddComponent<Platform::Image>(DESIGNER);
        // This controller has an image but no colour entries, so the image must keep the
        // designer's colour.
        auto* empty = emptyPanel->AddComponent<UIColourController>();
        empty->SetImages({scene.untouched});

        // The ball gets no controller, so it keeps its grey until a test paints it through
        // TryColourRenderer.
        scene.ball = Platform::SceneObject::Create("Ball")->AddComponent<Platform::MeshRenderer>();
        scene.ball->GetMaterial().SetColor(Platform::Material::COLOR, DESIGNER);
        // The controllers paint when they start, which needs this frame. The level and the
        // palettes therefore have to be set before BuildScene.
        Frames(1);
        return scene;
    }

    // Every place of the scene shows these colours, the tops a shade darker (unless they are the
    // designer's, which have no darker shade).
    static void ExpectScene(const Scene& scene, const glm::vec4& background, const glm::vec4& pole,
                            const glm::vec4& smashable, const glm::vec4& solid, const std::string& when)
    {
        auto top = [](const glm::vec4& side) { return side == DESIGNER ? side : Darker(side); };
        ExpectColour(scene.breakable->GetMaterial().Color(), smashable, when + ": breakable side");
        ExpectColour(scene.breakable->GetMaterial().TopColor(), top(smashable), when + ": breakable top");
        ExpectColour(scene.solid->GetMaterial().Color(), solid, when + ": solid side");
        ExpectColour(scene.solid->GetMaterial().TopColor(), top(solid), when + ": solid top");
        ExpectColour(scene.pole->GetMaterial().Color(), pole, when + ": pole side");
        ExpectColour(scene.pole->GetMaterial().TopColor(), top(pole), when + ": pole top");
        ExpectColour(scene.camera->BackgroundColor(), background, when + ": background");
        ExpectColour(scene.image->Color(), solid, when + ": image");
        ExpectColour(scene.text->Color(), solid, when + ": text");
        ExpectColour(scene.untouched->Color(), DESIGNER, when + ": panel without entries");
    }

    static void ExpectNumbered(const Scene& scene, int p, const std::string& when)
    {
        // Mirrors the colours of NumberedPalettes: for p = 1 the pole text "010001" is Rgb(1, 0,
        // 1). The index is the palette's number, not the level.
        ExpectScene(scene, Rgb(0, 0, p), Rgb(1, 0, p), Rgb(2, 0, p), Rgb(3, 0, p), when);
    }
};

TEST_F(PaletteColouringTest, ScenePartsTakeTheLevelsColoursAtStartRestartAndGameOver)
{
    ManagerWith(NumberedPalettes(3));
    SetLevel(1);
    Scene scene = BuildScene();
    ExpectNumbered(scene, 1, "start");

    // Paints on demand with the current level's palette, here p1, whose smashable "020001" is
    // Rgb(2, 0, 1).
    ASSERT_TRUE(ZorblitPaletteManager::TryColourRenderer(*scene.ball, ColourLocation::SMASHABLE_SIDE,
                                                         Platform::Material::COLOR));
    ExpectColour(scene.ball->GetMaterial().Color(), Rgb(2, 0, 1), "ball");

    // Play again moves to the next level, then raises Restart. (The level is set again right
    // before each event: the level manager's own scene may finish a level meanwhile.)
    SetLevel(2);
    // The level is already 2, yet the scene must still show p1: frames passing do not repaint, the
    // events do.
    Frames(3);
    ExpectNumbered(scene, 1, "before the restart");
    SetLevel(2);
    GameEvents::SendRestartEvent(false);
    ExpectNumbered(scene, 2, "restart");

    // Level 3 of three palettes wraps round to p0, so this also shows the cycle through the scene.
    // No frame is pumped after the event, so the repaint must happen inside it.
    SetLevel(3);
    GameEvents::SendGameOverEvent();
    ExpectNumbered(scene, 0, "game over");

    // Colour-blind without such a palette: the back-up colours.
    SaveDataManager::SetBool(BucketPalette::COLOR_BLIND_ON, true);
    GameEvents::SendRestartEvent(true);
    ExpectScene(scene, Rgb(0x2f, 0xff, 0xf6), Rgb(0xff, 0xed, 0x00), Rgb(0x5f, 0x28, 0xea), Rgb(0xff, 0x5b, 0x00),
                "colour-blind");

    // Destroyed controllers hear nothing more.
    for (Platform::SceneObject* object : {scene.breakable->Object(), scene.pole->Object(), scene.camera->Object()})
    {
        // The list of objects is complete before the first one goes, so no pointer in the scene is
        // followed after its object was destroyed.
        Platform::SceneObject::Destroy(object);
    }
    Frames(1);
    SaveDataManager::SetBool(BucketPalette::COLOR_BLIND_ON, false);
    SetLevel(3);
    GameEvents::SendRestartEvent(false);
    GameEvents::SendGameOverEvent();
    // The solid segment stayed and was last painted in the back-up colour. Reaching p0's "030000"
    // shows that the events still get to it after its neighbours left.
    ExpectColour(scene.solid->GetMaterial().Color(), Rgb(3, 0, 0), "solid after the others left");
}

TEST_F(PaletteColouringTest, WithoutPalettesEveryLocationShowsItsBackUpColour)
{
    const glm::vec4 background = Rgb(0x2f, 0xff, 0xf6);
    const glm::vec4 pole = Rgb(0xff, 0xed, 0x00);
    const glm::vec4 smashable = Rgb(0x5f, 0x28, 0xea);
    const glm::vec4 solid = Rgb(0xff, 0x5b, 0x00);

    // No palette manager yet: colouring does not create one and shows the back-up colours.
    {
        // The braces end the struct of pointers, not the scene: its objects stay and may hear the
        // later events too. This part has to come before the first Instance() call, or the check
        // that no manager exists would fail.
        Scene scene = BuildScene();
        ExpectScene(scene, background, pole, smashable, solid, "no manager");
        EXPECT_FALSE(ZorblitPaletteManager::IsInitialised());
    }

    // Nothing loaded (the fetch fails): the back-up colours, on every event.
    s_live->Enqueue("GET", "palettes", TestSupport::ContentReply::Code(500, "Internal Server Error"));
    ZorblitPaletteManager* manager = ZorblitPaletteManager::Instance();
    Settle(1);
    // Guards the part below: with palettes loaded, the back-up colours would no longer be the
    // right answer.
    ASSERT_FALSE(manager->HasPalettes());

    Scene scene = BuildScene();
    ExpectScene(scene, background, pole, smashable, solid, "no palettes");
    GameEvents::SendRestartEvent(false);
    GameEvents::SendGameOverEvent();
    ExpectScene(scene, background, pole, smashable, solid, "no palettes, after the events");
    // Painting reports success even without palettes, as the back-up colour counts as a colour.
    EXPECT_TRUE(ZorblitPaletteManager::TryColourRenderer(*scene.ball, ColourLocation::SMASHABLE_SIDE,
                                                         Platform::Material::COLOR));
    ExpectColour(scene.ball->GetMaterial().Color(), smashable, "ball");

    // The game scene's pole starts in the back-up colours.
    Pole* freshPole = Pole::CreateForGameScene();
    auto* renderer = freshPole->GetComponent<Platform::MeshRenderer>();
    // No frame runs after this pole's creation, so these colours come from CreateForGameScene and
    // not from a controller's start.
    ExpectColour(renderer->GetMaterial().Color(), pole, "fresh pole");
    ExpectColour(renderer->GetMaterial().TopColor(), Darker(pole), "fresh pole top");

    // Palettes arriving later show at the next restart.
    const std::vector<std::string> order = {"p0", "p1"};
    // The answer is handed over directly, without a fetch, and the scene is repainted by the
    // restart that follows. With two palettes, level 1 gives p1.
    manager->GetPaletteSuccess(View(NumberedPalettes(2), &order));
    SetLevel(1);
    GameEvents::SendRestartEvent(false);
    ExpectNumbered(scene, 1, "after the palettes arrived");
}

TEST_F(PaletteColouringTest, AControllerPaintsTheRendererItIsGivenElseItsOwn)
{
    // A single palette makes the result independent of the level: each one gives p0.
    ManagerWith(NumberedPalettes(1));
    Platform::SceneObject* holder = Platform::SceneObject::Create("Holder");
    auto* own = holder->AddComponent<Platform::MeshRenderer>();
    Platform::SceneObject* other = Platform::SceneObject::Create("Other");
    auto* target = other->AddComponent<Platform::MeshRenderer>();
    // The controller sits on one object and is given another's renderer, with a colour name that
    // neither material has been given here, so whoever was painted can be told by the presence of
    // "rim".
    holder->AddComponent<ColourController>(
        std::vector<ColourController::ColourData>{{"rim", ColourLocation::POLE_TOP}}, target);
    // No renderer at all: nothing to paint, nothing breaks.
    Platform::SceneObject::Create("Bare")->AddComponent<ColourController>(
        std::vector<ColourController::ColourData>{{Platform::Material::COLOR, ColourLocation::SOLID_SIDE}});
    Frames(1);
    ASSERT_TRUE(target->GetMaterial().GetColor("rim"));
    // p0's pole is "010000", and the location is the pole's top, hence the darker shade.
    ExpectColour(*target->GetMaterial().GetColor("rim"), Darker(Rgb(1, 0, 0)), "given renderer");
    EXPECT_FALSE(own->GetMaterial().HasColor("rim"));
}

} // namespace
