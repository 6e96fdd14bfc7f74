/*
 * Tests the postcard manager's rules one by one: when a postcard is due, which is shown and which
 * fetched ahead, what is remembered, which names are accepted and what the buttons do. Lists are
 * built in memory and handed straight to the manager's success handler, while the bundles travel
 * over a loopback server. TryToShowMessage marks requests as pending at once, and running frames
 * lets the transfers finish. Tests therefore either read the pending flags right after the call or
 * run frames until none is left.
 */
#include "services/BundleFixture.h"

#include "services/Postcard.h"
#include "services/PostcardData.h"
#include "services/PostcardManager.h"

#include "backend/ResponseObjectHandler.h"
#include "backend/ServerCache.h"
#include "backend/objects/ServerObjectFactory.h"
#include "core/BuildConfig.h"
#include "core/Date.h"
#include "core/JSON.h"
#include "core/savedata/SaveDataManager.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

#include <memory>
#include <string>
#include <vector>

using UI::Postcard;
using UI::PostcardManager;
using Location = UI::PostcardManager::Location;

namespace
{

// The fixture's clock stands still at this value, so windows written relative to it give the same
// result on each run.
constexpr int64_t NOW = 1700000000000;
// Frames of a millisecond: a loopback transfer stays well inside the half-second limit.
constexpr double SHORT_FRAME = 0.001;

// Filled by position in braces, so the order of the fields matters. Naming just an id and a file
// gives a postcard that is due now, 1000 inside both ends of its window, at any moment.
struct Doc
{
    std::string id;
    std::string file;
    int64_t start = NOW - 1000;
    int64_t end = NOW + 1000;
    std::string location = "ANY";
};

class PostcardManagerTest : public BundleFixture
{
protected:
    void SetUp() override
    {
        BundleFixture::SetUp();
        // Done before any reply is built, so that the hits whose object type is "postcard" can be
        // turned into PostcardData objects.
        Grovik::ServerObjectFactory::RegisterType<GrovikObjects::PostcardData>(GrovikObjects::PostcardData::OBJECT_TYPE);
        Core::Utils::Date::SetClockForTesting([] { return NOW; });
        // The base for the bundle names in these tests: "first.bundle" is fetched from
        // "/cards/first.bundle" on the loopback server.
        ASSERT_TRUE(PostcardManager::SetS3URL(Url("/cards/")));
        m_parent = Platform::SceneObject::Create("Parent");
    }
    void TearDown() override
    {
        // The base URL and the clock are static and would otherwise carry over into later tests.
        PostcardManager::SetS3URL(Core::BuildConfig::POSTCARD_BASE_URL);
        Core::Utils::Date::ResetClockForTesting();
        BundleFixture::TearDown();
    }

    // The manager with the reply of these documents (in this order), as the backend sends it.
    PostcardManager& WithReply(const std::vector<Doc>& docs, const std::string& extraHits = "")
    {
        // The hits are keyed by id and the sequence is kept in a separate list, so an id must be
        // unique within a reply. Requests() follows that sequence, which lets the tests index into
        // it.
        JsonTable hits;
        JsonList order;
        for (const Doc& doc : docs)
        {
            hits.Set(doc.id, JsonValue(JsonTable{{"object_type", JsonValue("postcard")},
                                                 {"object_id", JsonValue(doc.id)},
                                                 {"start", JsonValue(doc.start)},
                                                 {"end", JsonValue(doc.end)},
                                                 {"location", JsonValue(doc.location)},
                                                 {"unity_asset_bundle_url", JsonValue(doc.file)},
                                                 {"unity_asset_bundle_version", JsonValue(7)}}));
            order.push_back(JsonValue(doc.id));
        }
        // Takes a JSON object of id and hit pairs, for hits that Doc can't describe, and places
        // them after the documents.
        if (!extraHits.empty())
        {
            JsonTable extra = JSON::JsonDecode(extraHits).AsTable();
            for (const auto& [id, value] : extra)
            {
                hits.Set(id, value);
                order.push_back(JsonValue(id));
            }
        }
        // Each reply is the backend's newest word: a cache of its own.
        m_cache = std::make_shared<Grovik::ServerCache>(nullptr);
        auto reply = std::make_shared<Grovik::ResponseObjectHandler>(
            JsonTable{{"hits", JsonValue(std::move(hits))}, {"order", JsonValue(std::move(order))}}, m_cache);
        PostcardManager& manager = *PostcardManager::Instance();
        // Calls the handler directly, so the requests can be read as soon as this returns and no
        // list call is involved.
        manager.GetPostcardsSuccess(reply);
        return manager;
    }

    // Keeps the order of Requests(), so a test can compare the flags of the whole list in one go.
    static std::vector<bool> Pending(const PostcardManager& manager)
    {
        std::vector<bool> pending;
        for (const auto& request : manager.Requests())
        {
            pending.push_back(request.m_fetchPending);
        }
        return pending;
    }

    std::vector<Postcard*> Shown() const
    {
        std::vector<Postcard*> shown;
        for (Platform::SceneObject* child : m_parent->Children())
        {
            // Destroyed children are left out, so a closed postcard doesn't count even if the
            // parent still lists it.
            if (!child->IsDestroyed() && child->GetComponent<Postcard>() != nullptr)
            {
                shown.push_back(child->GetComponent<Postcard>());
            }
        }
        return shown;
    }

    // True as well when nothing was asked for, so it means something only after TryToShowMessage.
    // A failed fetch also counts as settled; whether the postcard was shown must be checked
    // separately.
    bool AllSettled(const PostcardManager& manager)
    {
        for (const auto& request : manager.Requests())
        {
            if (request.m_fetchPending)
            {
                return false;
            }
        }
        return true;
    }

    std::shared_ptr<Grovik::ServerCache> m_cache;
    // Made again after each engine reset and after a test destroys it; an older pointer must not
    // be used from then on.
    Platform::SceneObject* m_parent = nullptr;
};

} // namespace

// Due: not shown, not pending, for the moment (or for any), and strictly inside its window.
TEST_F(PostcardManagerTest, DueRuleWithExclusiveBoundsAndMoments)
{
    struct Case
    {
        std::string name;
        Doc doc;
        Location moment;
        bool due;
    };
    // The bounds are exclusive: a start equal to NOW is not due, while NOW - 1 to NOW + 1 is the
    // narrowest window that is. The location names are case-sensitive, so "after_play" falls back
    // to any moment and is due before play.
    const std::vector<Case> cases = {
        {"inside the window, any moment", {"p", "a.bundle"}, Location::BOOT, true},
        {"now equal to the start", {"p", "a.bundle", NOW, NOW + 1000}, Location::BOOT, false},
        {"now equal to the end", {"p", "a.bundle", NOW - 1000, NOW}, Location::BOOT, false},
        {"just inside both ends", {"p", "a.bundle", NOW - 1, NOW + 1}, Location::BOOT, true},
        {"not yet", {"p", "a.bundle", NOW + 1, NOW + 1000}, Location::BOOT, false},
        {"after play, asked after play", {"p", "a.bundle", NOW - 1, NOW + 1, "AFTER_PLAY"}, Location::AFTER_PLAY, true},
        {"after play, asked before play", {"p", "a.bundle", NOW - 1, NOW + 1, "AFTER_PLAY"}, Location::BEFORE_PLAY, false},
        {"after play, asked at boot", {"p", "a.bundle", NOW - 1, NOW + 1, "AFTER_PLAY"}, Location::BOOT, false},
        {"reset, asked at reset", {"p", "a.bundle", NOW - 1, NOW + 1, "RESET"}, Location::RESET, true},
        {"a name in other case means any", {"p", "a.bundle", NOW - 1, NOW + 1, "after_play"}, Location::BEFORE_PLAY, true},
        {"an unknown name means any", {"p", "a.bundle", NOW - 1, NOW + 1, "SOMETIMES"}, Location::RESET, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts afresh. The cases share one bundle name, so a shown flag saved under it
        // could spoil the next case, and the parent has to be made again after the reset.
        Platform::Engine::Get().Reset();
        Core::Utils::SaveDataManager::DeleteKey(PostcardManager::SAVE_KEY, "");
        m_parent = Platform::SceneObject::Create("Parent");
        PostcardManager& manager = WithReply({c.doc});
        ASSERT_EQ(manager.Requests().size(), 1u);
        manager.TryToShowMessage(c.moment, m_parent);
        // Read without running a frame, so it tells whether the postcard was chosen, not whether
        // its bundle arrived. That is why no bundle needs to be served here.
        EXPECT_EQ(manager.Requests()[0].m_fetchPending, c.due);
    }
    EXPECT_EQ(PostcardManager::LocationFromName("BEFORE_PLAY"), Location::BEFORE_PLAY);
    EXPECT_EQ(PostcardManager::LocationFromName("BOOT"), Location::BOOT);
}

// The first due postcard in list order is shown under the parent, the second is fetched ahead
// and stays due; the next call shows the second at once from the kept bundle.
TEST_F(PostcardManagerTest, ShowsTheFirstDueAndFetchesTheOthersAhead)
{
    Serve("/cards/first.bundle", CardBundle("DEFAULT", "Postcard"));
    Serve("/cards/second.bundle", CardBundle("DEFAULT", "Postcard"));
    // p3 names the bundle of p1 again, so three documents leave two requests.
    PostcardManager& manager = WithReply({{"p1", "first.bundle"}, {"p2", "second.bundle"}, {"p3", "first.bundle"}});
    ASSERT_EQ(manager.Requests().size(), 2u) << "the first document of a bundle name wins";
    EXPECT_EQ(manager.Requests()[0].m_assetBundleURL, Url("/cards/first.bundle"));

    manager.TryToShowMessage(Location::BOOT, m_parent);
    EXPECT_EQ(Pending(manager), (std::vector<bool>{true, true}));
    // The five seconds limit the waiting of the test, while the short frames keep the game's own
    // time low.
    ASSERT_TRUE(RunUntil([&] { return AllSettled(manager); }, std::chrono::seconds(5), SHORT_FRAME));
    std::vector<Postcard*> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->URL(), Url("/cards/first.bundle"));
    EXPECT_TRUE(manager.Requests()[0].m_alreadyShown);
    EXPECT_FALSE(manager.Requests()[1].m_alreadyShown) << "fetched ahead, still due";
    EXPECT_TRUE(Manager::Instance()->IsHeld(Url("/cards/second.bundle"), 1));

    // No frame runs between this call and the check below, so the second postcard can only come
    // from the bundle already held.
    manager.TryToShowMessage(Location::AFTER_PLAY, m_parent);
    ASSERT_EQ(Shown().size(), 2u) << "shown at once from the kept bundle";
    EXPECT_TRUE(manager.Requests()[1].m_alreadyShown);
    // One request for each bundle: showing the second postcard did not fetch it again.
    EXPECT_EQ(RequestsTo("/cards/first.bundle") + RequestsTo("/cards/second.bundle"), 2u);

    manager.TryToShowMessage(Location::BOOT, m_parent);
    EXPECT_EQ(Pending(manager), (std::vector<bool>{false, false})) << "nothing is shown twice";
}

// The shown flags live in "already_seen": after a restart, and a new reply with the same
// postcards, a shown one stays shown. A saved text that is no JSON object changes nothing.
TEST_F(PostcardManagerTest, ShownPostcardsStayShownAfterARestart)
{
    Serve("/cards/seen.bundle", CardBundle("DEFAULT", "Postcard"));
    // "other.bundle" is never served, so its fetch settles without a postcard and leaves a request
    // that is still due.
    PostcardManager* manager = &WithReply({{"p1", "seen.bundle"}, {"p2", "other.bundle"}});
    manager->TryToShowMessage(Location::BOOT, m_parent);
    ASSERT_TRUE(RunUntil([&] { return AllSettled(*manager); }, std::chrono::seconds(5), SHORT_FRAME));
    ASSERT_TRUE(manager->Requests()[0].m_alreadyShown);
    bool ok = false;
    JsonValue saved = JSON::JsonDecode(Core::Utils::SaveDataManager::GetString(PostcardManager::SAVE_KEY, ""), ok);
    ASSERT_TRUE(ok && saved.IsTable());
    // The saved object is keyed by the full URL, not by the document's id or the bare bundle name.
    EXPECT_TRUE(saved.AsTable().Get(Url("/cards/seen.bundle")).AsBool());
    // The default is true, so a missing entry would fail here: the unshown postcard must be saved
    // explicitly as false.
    EXPECT_FALSE(saved.AsTable().Get(Url("/cards/other.bundle"), JsonValue(true)).AsBool());

    // The reset drops the running manager but not the saved data, from which the new manager takes
    // its flags.
    Platform::Engine::Get().Reset();
    m_parent = Platform::SceneObject::Create("Parent");
    manager = &WithReply({{"p1", "seen.bundle"}, {"p2", "other.bundle"}});
    EXPECT_TRUE(manager->Requests()[0].m_alreadyShown);
    manager->TryToShowMessage(Location::BOOT, m_parent);
    // The shown postcard is passed over, and the one whose fetch failed is tried again.
    EXPECT_EQ(Pending(*manager), (std::vector<bool>{false, true}));

    Platform::Engine::Get().Reset();
    // Valid JSON, but a list where the manager expects an object. It reads as nothing shown, and
    // the reply is still taken in.
    Core::Utils::SaveDataManager::SetString(PostcardManager::SAVE_KEY, "[1, 2]");
    manager = &WithReply({{"p1", "seen.bundle"}});
    EXPECT_FALSE(manager->Requests()[0].m_alreadyShown);
}

// Bundle names are plain relative paths; any other name skips its postcard with a log line,
// and a hit that is no postcard is skipped too.
TEST_F(PostcardManagerTest, RefusesBundleNamesThatAreNoPlainPath)
{
    std::vector<std::string> warnings;
    // The listener writes into a local vector, so it has to be removed before the vector goes out
    // of scope. Only warnings are gathered; other levels would upset the count.
    const uint64_t listener = Platform::Log::AddListener([&](Platform::LogLevel level, const std::string& text) {
        if (level == Platform::LogLevel::Warning)
        {
            warnings.push_back(text);
        }
    });
    // Among the refused forms are parent and dot segments, a full URL, a query, a fragment, a
    // doubled or leading slash, a space, a percent escape, a backslash and a trailing slash.
    const std::vector<std::string> refused = {"../secret.bundle", "cards/../../x.bundle", "./x.bundle", "https://evil.example/x.bundle",
                                              "x.bundle?token=1", "x.bundle#top", "a//b.bundle", "/rooted.bundle", "",
                                              "with space.bundle", "%2e%2e/x.bundle", "back\\slash.bundle", "trailing/"};
    std::vector<Doc> docs;
    for (size_t i = 0; i < refused.size(); ++i)
    {
        // The ids bad0 to bad12 differ because the hits are keyed by id; a shared one would merge
        // several names into a single hit.
        docs.push_back({"bad" + std::to_string(i), refused[i]});
    }
    // Shows what a plain path may hold: folders, digits, hyphens, underscores and more than one
    // dot.
    docs.push_back({"good", "seasons/new-year_2024.v2.bundle"});
    PostcardManager& manager =
        WithReply(docs, R"({"bank1": {"object_type": "bank", "object_id": "bank1", "unity_asset_bundle_url": "b.bundle"}})");
    Platform::Log::RemoveListener(listener);
    ASSERT_EQ(manager.Requests().size(), 1u);
    EXPECT_EQ(manager.Requests()[0].m_assetBundleURL, Url("/cards/seasons/new-year_2024.v2.bundle"));
    // One warning for each of the 13 refused names. The bank hit is skipped too but adds no
    // warning, or the count would be 14.
    EXPECT_EQ(warnings.size(), refused.size());
    for (const std::string& name : refused)
    {
        EXPECT_FALSE(PostcardManager::FullPath(name).has_value()) << name;
    }
    // One URL is plain http to a host other than the loopback server, the other lacks the closing
    // slash. A refused URL changes nothing, so the base from SetUp is still in place afterwards.
    EXPECT_FALSE(PostcardManager::SetS3URL("http://postcards.example/"));
    EXPECT_FALSE(PostcardManager::SetS3URL("https://postcards.example/no-slash"));
    EXPECT_EQ(PostcardManager::S3URL(), Url("/cards/"));
    manager.TryToShowMessage(Location::BOOT, m_parent);
    Frames(2);
    // These are the two places "../secret.bundle" could lead to: with the parent segment dropped
    // it is "/cards/secret.bundle", and resolved against "/cards/" it is "/secret.bundle".
    EXPECT_EQ(RequestsTo("/cards/secret.bundle") + RequestsTo("/secret.bundle"), 0u);
}

// "CONTINUE" closes the postcard and unloads its bundle; another button tells its id, unloads
// the bundle and leaves the postcard on screen, still whole.
TEST_F(PostcardManagerTest, ButtonsCloseOrReportAndUnloadTheBundle)
{
    Serve("/cards/a.bundle", CardBundle("DEFAULT", "Postcard"));
    Serve("/cards/b.bundle", CardBundle("DEFAULT", "Postcard"));
    // Different moments fix the order: BOOT picks only p1 and RESET then only p2, so shown[0]
    // belongs to a.bundle and shown[1] to b.bundle.
    PostcardManager& manager = WithReply({{"p1", "a.bundle"}, {"p2", "b.bundle", NOW - 1000, NOW + 1000, "RESET"}});
    manager.TryToShowMessage(Location::BOOT, m_parent);
    ASSERT_TRUE(RunUntil([&] { return AllSettled(manager); }, std::chrono::seconds(5), SHORT_FRAME));
    manager.TryToShowMessage(Location::RESET, m_parent);
    // Waits for two postcards on screen as well as for settled requests, since a failed fetch
    // would settle too.
    ASSERT_TRUE(RunUntil([&] { return AllSettled(manager) && Shown().size() == 2; }, std::chrono::seconds(5), SHORT_FRAME));
    std::vector<Postcard*> shown = Shown();
    ASSERT_EQ(shown.size(), 2u);

    Postcard* stays = shown[1];
    stays->Object()->FindChild("More")->GetComponent<Platform::Button>()->Press();
    Frames(1);
    EXPECT_FALSE(Manager::Instance()->IsHeld(Url("/cards/b.bundle"), 1)) << "unloaded";
    ASSERT_FALSE(stays->IsDestroyed()) << "but still on screen";
    // Unloading the bundle must leave the assets already in use alone; otherwise the open postcard
    // would lose its texture.
    EXPECT_NE(stays->Object()->GetComponent<Platform::Image>()->GetSprite()->texture, nullptr) << "with its picture";

    shown[0]->Object()->FindChild("Continue")->GetComponent<Platform::Button>()->Press();
    Frames(1);
    // Counted afresh from the parent's children, because the pointer in shown[0] must not be used
    // once the postcard is closed.
    EXPECT_EQ(Shown().size(), 1u) << "closed";
    EXPECT_FALSE(Manager::Instance()->IsHeld(Url("/cards/a.bundle"), 1));
}

// A postcard whose parent went while its bundle came is not shown and stays due.
TEST_F(PostcardManagerTest, AParentGoneBeforeTheBundleShowsNothing)
{
    Serve("/cards/late.bundle", CardBundle("DEFAULT", "Postcard"));
    PostcardManager& manager = WithReply({{"p1", "late.bundle"}});
    manager.TryToShowMessage(Location::BOOT, m_parent);
    // Destroyed before any frame has run, so the bundle is bound to arrive after the parent has
    // gone.
    Platform::SceneObject::Destroy(m_parent);
    ASSERT_TRUE(RunUntil([&] { return AllSettled(manager); }, std::chrono::seconds(5), SHORT_FRAME));
    EXPECT_FALSE(manager.Requests()[0].m_alreadyShown);
    m_parent = Platform::SceneObject::Create("Parent");
    manager.TryToShowMessage(Location::BOOT, m_parent);
    // Shown without running a frame: the bundle was kept from the first attempt, and the postcard
    // only lacked a parent.
    EXPECT_EQ(Shown().size(), 1u);
}
