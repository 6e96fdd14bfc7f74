/*
 * Checks the Facebook helper against the SDK's scripted graph, from logins and leaderboards to
 * friends, pictures, app requests, link sharing and covers. A test passes in actions made by an
 * Outcome, runs frames so that the answers arrive, and then compares what the actions received
 * with the calls the SDK recorded. Answers from the SDK come on a later frame, whereas a refused
 * path part is answered within the call itself. Graph, scripts and call log are static state of
 * the SDK, so the fixture resets them before and after each test.
 */
#include "services/FacebookHelper.h"
#include "services/FBLeaderboardData.h"

#include "support/KernelFixture.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"
#include "support/TestHttpsServer.h"

#include "core/WebImage.h"
#include "platform/App.h"
#include "platform/HttpClient.h"
#include "platform/ImageEncoding.h"
#include "platform/SocialSdk.h"
#include "platform/Texture.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Core::Facebook::FacebookHelper;
using Core::Facebook::FBLeaderboardData;
using Platform::SocialSdk;

namespace
{

// What the actions of one call received.
struct Outcome
{
    // Success and Text add here, while Graph and Request add to one of the two counters according
    // to their flag. Pictures and share answers are counted only by the length of their lists.
    int successes = 0;
    int failures = 0;
    std::vector<std::string> texts;
    std::vector<SocialSdk::GraphResult> graphs;
    std::vector<SocialSdk::AppRequestResult> requests;
    std::vector<std::shared_ptr<Platform::Texture2D>> images;
    std::vector<bool> shared;

    // The action captures this, as do the others below. The Outcome must stay in place, neither
    // moved nor destroyed, until the frames that deliver its answers have run.
    FacebookHelper::Action Success()
    {
        return [this] { ++successes; };
    }
    FacebookHelper::Action Failure()
    {
        return [this] { ++failures; };
    }
    FacebookHelper::TextAction Text()
    {
        return [this](const std::string& text) {
            ++successes;
            texts.push_back(text);
        };
    }
    // One maker serves both sides of a call, with the flag fixed when the action is made. The
    // result is kept either way, so a test can also look into a failed one.
    FacebookHelper::GraphAction Graph(bool success)
    {
        return [this, success](const SocialSdk::GraphResult& result) {
            ++(success ? successes : failures);
            graphs.push_back(result);
        };
    }
    FacebookHelper::AppRequestAction Request(bool success)
    {
        return [this, success](const SocialSdk::AppRequestResult& result) {
            ++(success ? successes : failures);
            requests.push_back(result);
        };
    }
    // A null picture is kept as well, so the length of the list tells how often the callback ran,
    // not how many pictures arrived.
    FacebookHelper::ImageAction Image()
    {
        return [this](std::shared_ptr<Platform::Texture2D> image) { images.push_back(std::move(image)); };
    }
    FacebookHelper::BoolAction Shared()
    {
        return [this](bool ok) { shared.push_back(ok); };
    }
    // No action adds to both a counter and one of these two lists, so nothing is counted twice:
    // one text and two pictures give 3.
    int Answers() const { return successes + failures + static_cast<int>(images.size() + shared.size()); }
};

// Puts the same small graph under each test: three scores, two friends, forty invitable friends
// and two app requests. The tests rely on these numbers, so a change here changes what they
// expect.
class FacebookHelperTest : public KernelFixture
{
protected:
    void SetUp() override
    {
        KernelFixture::SetUp();
        SocialSdk::ResetForTesting();
        SocialSdk::ScriptedGraph& graph = SocialSdk::Graph();
        // Deliberately not in order of score: 300, 120, 450. The leaderboard test expects 450
        // first and the player's 120 last, so it notices when sorting is missing.
        graph.scores = {{{"20002", "Ada"}, 300}, {graph.player, 120}, {{"20003", "Bo"}, 450}};
        graph.friendLists["friends"] = {{"20002", "Ada"}, {"20003", "Bo"}};
        // Forty entries, Friend 0 to Friend 39, are more than a limit of 25 lets through and fewer
        // than 5000, so both a cut and a full list can be seen.
        for (int i = 0; i < 40; ++i)
        {
            graph.friendLists["invitable_friends"].push_back({"3000" + std::to_string(i), "Friend " + std::to_string(i)});
        }
        graph.appRequests = {{"901_10001", "Join me", "apprequest", {"20002", "Ada"}}, {"902_10001", "A gift", "send", {"20003", "Bo"}}};
    }
    void TearDown() override
    {
        SocialSdk::ResetForTesting();
        KernelFixture::TearDown();
    }

    // The local Outcome may end with this method only because the single frame delivers the answer
    // first. The ASSERT leaves just this helper, so after a failed login the calling test still
    // goes on.
    void LogIn(bool publish = false)
    {
        Outcome login;
        if (publish)
        {
            FacebookHelper::LoginPublish(login.Failure(), login.Success());
        }
        else
        {
            FacebookHelper::LoginRead(login.Failure(), login.Success(), {"public_profile", "user_friends"});
        }
        Frames(1);
        ASSERT_EQ(login.successes, 1);
    }

    // Logins and dialogs are recorded in the same log, so only the graph calls are picked out, in
    // the order sent. The log reaches back to the start of the test.
    static std::vector<std::string> GraphCalls()
    {
        std::vector<std::string> calls;
        for (const SocialSdk::Call& call : SocialSdk::Calls())
        {
            if (call.kind == "graph")
            {
                calls.push_back(call.detail);
            }
        }
        return calls;
    }
};

} // namespace

// A login ends in the success action only when it completed; a cancel or an error runs the
// failure action and leaves the player logged out. Publishing asks for "publish_actions".
TEST_F(FacebookHelperTest, LoginsSucceedOnlyWhenCompleted)
{
    struct Case
    {
        std::string name;
        // Empty means that nothing is scripted, in which case the login completes.
        std::optional<SocialSdk::Outcome> scripted;
        bool publish;
        bool succeeds;
    };
    const std::vector<Case> cases = {
        {"read, completed", std::nullopt, false, true},
        {"read, cancelled", SocialSdk::Outcome::Cancel, false, false},
        {"read, failed", SocialSdk::Outcome::Fail, false, false},
        {"publish, completed", std::nullopt, true, true},
        {"publish, cancelled", SocialSdk::Outcome::Cancel, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts logged out and with an empty call log. Otherwise the login of a
        // completed case would still stand in the cancelled one after it, and the check for
        // exactly one call would fail.
        SocialSdk::ResetForTesting();
        if (c.scripted)
        {
            SocialSdk::ScriptLogin(*c.scripted, "no network");
        }
        Outcome outcome;
        if (c.publish)
        {
            FacebookHelper::LoginPublish(outcome.Failure(), outcome.Success());
        }
        else
        {
            FacebookHelper::LoginRead(outcome.Failure(), outcome.Success(), {"public_profile"});
        }
        // Checked before any frame runs, so an action called from inside the login call would show
        // up here.
        EXPECT_EQ(outcome.Answers(), 0) << "answers come later";
        Frames(1);
        EXPECT_EQ(outcome.successes, c.succeeds ? 1 : 0);
        EXPECT_EQ(outcome.failures, c.succeeds ? 0 : 1);
        EXPECT_EQ(FacebookHelper::IsLoggedIn(), c.succeeds);
        ASSERT_EQ(SocialSdk::Calls().size(), 1u);
        EXPECT_EQ(SocialSdk::Calls()[0].kind, c.publish ? "login_publish" : "login_read");
        EXPECT_EQ(SocialSdk::Calls()[0].detail, c.publish ? "publish_actions" : "public_profile");
    }
}

// The leaderboard and the player's score arrive as the graph's text in the scores shape; a
// posted score is stored only with the publish permission; logged out everything fails.
TEST_F(FacebookHelperTest, LeaderboardScoresAndPostingThem)
{
    Outcome loggedOut;
    FacebookHelper::GetLeaderboard(loggedOut.Text(), loggedOut.Failure());
    Frames(1);
    EXPECT_EQ(loggedOut.failures, 1);

    LogIn();
    Outcome board;
    FacebookHelper::GetLeaderboard(board.Text(), board.Failure());
    // Both calls write into the same Outcome. Their answers arrive in the order of the calls, so
    // texts[0] is the whole board and texts[1] the player's own score.
    FacebookHelper::GetMyLeaderboardScore(board.Text(), board.Failure());
    Frames(1);
    ASSERT_EQ(board.texts.size(), 2u);
    std::optional<FBLeaderboardData> all = FBLeaderboardData::FromJson(board.texts[0]);
    ASSERT_TRUE(all.has_value());
    ASSERT_EQ(all->data.size(), 3u);
    EXPECT_EQ(all->data[0].score, 450);
    EXPECT_EQ(all->data[0].user.name, "Bo");
    EXPECT_EQ(all->data[2].user.id, "10001");
    std::optional<FBLeaderboardData> mine = FBLeaderboardData::FromJson(board.texts[1]);
    ASSERT_TRUE(mine.has_value());
    ASSERT_EQ(mine->data.size(), 1u);
    EXPECT_EQ(mine->data[0].score, 120);
    // The scores path appears twice because the logged-out call was sent too: it failed at the
    // graph and was not held back by the helper.
    EXPECT_EQ(GraphCalls(), (std::vector<std::string>{"GET zorblit_social_app/scores", "GET zorblit_social_app/scores", "GET me/scores"}));

    Outcome posted;
    // Posting takes no failure action, so a refusal can be seen only by the success action not
    // running.
    FacebookHelper::PostLeaderboardScore(999, posted.Success());
    Frames(1);
    EXPECT_EQ(posted.successes, 0) << "without publish_actions the graph refuses, silently";
    LogIn(true);
    FacebookHelper::PostLeaderboardScore(999, posted.Success());
    // A null success action is allowed and the score is still sent. Reading back 1000 below shows
    // that this second post arrived and replaced 999.
    FacebookHelper::PostLeaderboardScore(1000, nullptr);
    Frames(1);
    EXPECT_EQ(posted.successes, 1);
    EXPECT_EQ(GraphCalls().back(), "POST /me/scores");
    FacebookHelper::GetMyLeaderboardScore(board.Text(), board.Failure());
    Frames(1);
    // The Outcome still holds the two texts from before, so the newest answer is the last one.
    EXPECT_EQ(FBLeaderboardData::FromJson(board.texts.back())->data.at(0).score, 1000);
    EXPECT_FALSE(FBLeaderboardData::FromJson("not json").has_value());
}

// Friends, pictures and app requests as the graph answers them, and the paths asked.
TEST_F(FacebookHelperTest, FriendsPicturesAndAppRequests)
{
    LogIn();
    Outcome friends;
    FacebookHelper::RequestFriends("invitable_friends", friends.Graph(true), friends.Graph(false), 25);
    FacebookHelper::RequestInvitableFriends(friends.Graph(true), friends.Graph(false));
    // The name is a well-formed path part, so it is sent and fails at the graph. That is why it
    // appears among the recorded calls, unlike the refused names in the test for path parts.
    FacebookHelper::RequestFriends("enemies", friends.Graph(true), friends.Graph(false), 5);
    Frames(1);
    EXPECT_EQ(friends.successes, 2);
    EXPECT_EQ(friends.failures, 1) << "an edge the graph does not know";
    EXPECT_EQ(GraphCalls(), (std::vector<std::string>{"GET /me/invitable_friends?limit=25", "GET /me/invitable_friends?limit=5000",
                                                      "GET /me/enemies?limit=5"}));
    // A limit of 25 gives Friend 0 to Friend 24, so 24 must be in the text and 25 must not. The
    // call without an amount asks for 5000 and reaches the last one, Friend 39.
    EXPECT_NE(friends.graphs[0].rawResult.find("Friend 24"), std::string::npos);
    EXPECT_EQ(friends.graphs[0].rawResult.find("Friend 25"), std::string::npos);
    EXPECT_NE(friends.graphs[1].rawResult.find("Friend 39"), std::string::npos);

    Outcome pictures;
    FacebookHelper::RequestImageNormal("me", pictures.Image());
    FacebookHelper::RequestImageLarge("20002", pictures.Image());
    FacebookHelper::RequestImage("20003", "square", pictures.Image());
    FacebookHelper::RequestImage("99999", "small", pictures.Image());
    Frames(1);
    ASSERT_EQ(pictures.images.size(), 4u);
    ASSERT_NE(pictures.images[0], nullptr);
    EXPECT_EQ(pictures.images[0]->Width(), SocialSdk::PICTURE_NORMAL);
    ASSERT_NE(pictures.images[1], nullptr);
    EXPECT_EQ(pictures.images[1]->Height(), SocialSdk::PICTURE_LARGE);
    // The size named square has the same width as the small one.
    EXPECT_EQ(pictures.images[2]->Width(), SocialSdk::PICTURE_SMALL);
    EXPECT_EQ(pictures.images[3], nullptr) << "nobody of that id: the callback runs without a picture";
    // The medium size is written as med in the address. Unlike RequestImage, these two methods
    // return the address as text and need no frame.
    EXPECT_EQ(FacebookHelper::GetImageMediumUrl("20002"), SocialSdk::GraphBaseUrl() + "20002/picture?type=med");
    EXPECT_EQ(FacebookHelper::GetImageLargeUrl("me"), SocialSdk::GraphBaseUrl() + "me/picture?type=large");

    Outcome requests;
    FacebookHelper::GetAppRequests(requests.Graph(true), requests.Failure());
    Frames(1);
    ASSERT_EQ(requests.graphs.size(), 1u);
    EXPECT_NE(requests.graphs[0].rawResult.find("902_10001"), std::string::npos);
    // Deleting takes no callback, so its effect is read from the graph itself: of the two requests
    // only the other one is left.
    FacebookHelper::DeleteAppRequests("902_10001");
    Frames(1);
    ASSERT_EQ(SocialSdk::Graph().appRequests.size(), 1u);
    EXPECT_EQ(SocialSdk::Graph().appRequests[0].id, "901_10001");
    EXPECT_EQ(GraphCalls().back(), "DELETE 902_10001");
}

// A path part that is not allowed sends nothing: the failure action runs at once.
TEST_F(FacebookHelperTest, RefusesUnsafePathPartsWithoutSending)
{
    // Logged in first, so that a missing login cannot be the reason for the failures below. The
    // number of calls is taken afterwards, because the login itself is recorded.
    LogIn();
    const size_t callsBefore = SocialSdk::Calls().size();
    Outcome outcome;
    // Each name would change the path in its own way: further segments, a query, an empty part, a
    // space and a fragment.
    for (const std::string edge : {"friends/../apprequests", "friends?limit=1&x", "", "friends list", "friends#x"})
    {
        FacebookHelper::RequestFriends(edge, outcome.Graph(true), outcome.Graph(false), 10);
    }
    // Here the edge is valid and the amount alone is the reason for the refusal: zero and negative
    // limits are not sent.
    for (int amount : {0, -5})
    {
        FacebookHelper::RequestFriends("friends", outcome.Graph(true), outcome.Graph(false), amount);
    }
    // Five names and two amounts make 7. No frame has run since these calls, so the failure action
    // must have been called from within them.
    EXPECT_EQ(outcome.failures, 7);
    for (const SocialSdk::GraphResult& refused : outcome.graphs)
    {
        EXPECT_TRUE(FacebookHelper::IsFailed(refused));
    }
    // The first four pairs have a bad id with a known size, the last two a good id with a bad
    // size. The word huge has only harmless letters, so a size must also be one of the known
    // names.
    for (const auto& [id, size] : std::vector<std::pair<std::string, std::string>>{
             {"20002/friends", "small"}, {"me?fields=email", "small"}, {"", "large"}, {"..", "small"}, {"20002", "huge"}, {"20002", "small&x=1"}})
    {
        FacebookHelper::RequestImage(id, size, outcome.Image());
    }
    EXPECT_EQ(outcome.images, std::vector<std::shared_ptr<Platform::Texture2D>>(6, nullptr));
    // A refused cover does not run its callback, whereas a refused picture answers with null. The
    // list therefore still has 6 entries after the two frames below.
    FacebookHelper::RequestCover("me/friends", outcome.Image());
    FacebookHelper::DeleteAppRequests("me/apprequests");
    FacebookHelper::DeleteAppRequests("901_10001?method=post");
    EXPECT_EQ(FacebookHelper::GetImageMediumUrl("a/b"), "");
    Frames(2);
    EXPECT_EQ(SocialSdk::Calls().size(), callsBefore) << "nothing reached the SDK";
    EXPECT_EQ(outcome.images.size(), 6u);
    EXPECT_EQ(SocialSdk::Graph().appRequests.size(), 2u);
}

// The app-request dialogs carry their data string and, for a gift, the object; an empty error
// text (a cancelled dialog too) runs the callback, an error the error callback. A shared link
// is true only when it completed.
TEST_F(FacebookHelperTest, AppRequestDialogsAndLinkSharing)
{
    const std::vector<std::string> ids = {"20002", "20003"};
    // The scripts are used up in order, one for each dialog: the invite completes, the gift is
    // cancelled and the ask-for fails. The your-turn dialog follows with nothing scripted for it.
    SocialSdk::ScriptAppRequest(SocialSdk::Outcome::Complete);
    SocialSdk::ScriptAppRequest(SocialSdk::Outcome::Cancel);
    SocialSdk::ScriptAppRequest(SocialSdk::Outcome::Fail, "dialog failed");
    Outcome outcome;
    FacebookHelper::AppRequestGameInvite("Play with me", "Invite", ids, outcome.Request(true), outcome.Request(false));
    FacebookHelper::AppRequestGift("life_1", "A life for you", "Gift", ids, outcome.Request(true), outcome.Request(false));
    FacebookHelper::AppRequestAskFor("life_1", "Send me a life", "Ask", ids, outcome.Request(true), outcome.Request(false));
    // Without callbacks this dialog still opens, while the invite below with a null success
    // callback does not. Five calls therefore leave four dialogs.
    FacebookHelper::AppRequestYourTurn("Your turn", "Turn", ids, nullptr, nullptr);
    FacebookHelper::AppRequestGameInvite("no callback", "Invite", ids, nullptr, outcome.Request(false));
    Frames(1);
    std::vector<std::string> dialogs;
    for (const SocialSdk::Call& call : SocialSdk::Calls())
    {
        if (call.kind == "app_request")
        {
            dialogs.push_back(call.detail);
        }
    }
    // Only the gift's entry ends with an action and an object, send life_1. The ask-for is given
    // life_1 as well, but its dialog does not name an object.
    EXPECT_EQ(dialogs, (std::vector<std::string>{"apprequest to 20002,20003", "send to 20002,20003 send life_1", "askfor to 20002,20003",
                                                 "turn to 20002,20003"}))
        << "the invite without a callback opened nothing";
    EXPECT_EQ(outcome.successes, 2) << "completed and cancelled";
    EXPECT_EQ(outcome.failures, 1);
    ASSERT_EQ(outcome.requests.size(), 3u);
    EXPECT_FALSE(outcome.requests[0].requestId.empty());
    EXPECT_EQ(outcome.requests[0].to, ids);
    // A cancelled dialog arrives at the success callback because its error text is empty, so a
    // caller has to read the cancelled flag to tell it from a completed one.
    EXPECT_TRUE(outcome.requests[1].cancelled);
    EXPECT_EQ(outcome.requests[2].error, "dialog failed");

    SocialSdk::ScriptShare(SocialSdk::Outcome::Complete);
    SocialSdk::ScriptShare(SocialSdk::Outcome::Cancel);
    SocialSdk::ScriptShare(SocialSdk::Outcome::Fail);
    for (int i = 0; i < 3; ++i)
    {
        FacebookHelper::ShareLink("https://zorblit.example/play", "https://zorblit.example/card.png", outcome.Shared());
    }
    Frames(1);
    EXPECT_EQ(outcome.shared, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(SocialSdk::Calls().back().detail, "https://zorblit.example/play https://zorblit.example/card.png");
}

// A cover is fetched through the web image cache from the address the graph names; without a
// cover the callback never runs.
TEST_F(FacebookHelperTest, CoverComesThroughTheWebImageCache)
{
    // The test server uses certificates from its own authority, so the shared client has to be
    // given that authority's file before the first request, or the https connection would be
    // refused.
    TestSupport::TestCertificates certificates("Zorblit Cover CA");
    ASSERT_TRUE(Platform::HttpClient::Shared().SetExtraCaFile(certificates.CaFile()));
    TempDir data("zorblit-cover");
    Platform::App::SetDataPath(data.Path());
    // Emptied so that the picture has to come from the server and not from an earlier fetch.
    WebImage::ClearCache();
    TestSupport::TestHttpsServer server(certificates);
    server.Start();
    // Eight wide and four high, so the width checked at the end belongs to this picture.
    Platform::Texture2D cover(8, 4);
    cover.Fill({10, 200, 10, 255});
    const std::vector<uint8_t> png = Platform::ImageEncoding::EncodePng(cover);
    server.SetHandler("GET", "/cover.png", [&](const auto&) { return TestSupport::TestReply::Text(200, std::string(png.begin(), png.end()), "image/png"); });
    SocialSdk::Graph().covers["20002"] = server.Url("/cover.png");

    LogIn();
    Outcome outcome;
    FacebookHelper::RequestCover("20002", outcome.Image());
    // This player has no cover in the graph. The lookup is still sent, as the recorded calls show,
    // but there is no address to fetch from.
    FacebookHelper::RequestCover("20003", outcome.Image());
    // The download runs over a real connection in its own time, so a fixed number of frames would
    // not do. The loop runs frames until a picture arrives and gives up after 5 seconds, so a lost
    // answer fails the test and does not hang it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (outcome.images.empty() && std::chrono::steady_clock::now() < end)
    {
        Frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The loop ends with the first picture. These extra frames give a wrong answer for the second
    // player time to appear before the count is checked.
    Frames(3);
    ASSERT_EQ(outcome.images.size(), 1u) << "only the one with a cover answers";
    ASSERT_NE(outcome.images[0], nullptr);
    EXPECT_EQ(outcome.images[0]->Width(), 8);
    EXPECT_EQ(GraphCalls(), (std::vector<std::string>{"GET 20002/?fields=cover", "GET 20003/?fields=cover"}));
    // Cache and client are shared with the tests that follow, so the picture and the extra
    // authority are removed again.
    WebImage::ClearCache();
    Platform::HttpClient::Shared().SetExtraCaFile({});
}
