/*
 * Checks how notifications are stored, counted by views and marked as read. NotificationRefresher
 * holds the table and writes it to the save data; widgets count the entries that match their
 * filters and follow new announcements as they arrive. Marking as read, directly or through the
 * timed marker component, removes entries and brings the views up to date. The refresher and the
 * save data are shared by everything in a test, so the order of sending, creating views and
 * resetting the engine decides what is seen.
 */
#include "backend/BackendFixture.h"

#include "core/savedata/SaveDataManager.h"
#include "meta/XPTemplates.h"
#include "services/NotificationEvents.h"
#include "services/NotificationHolder.h"
#include "services/NotificationRefresher.h"
#include "services/NotificationWidget.h"
#include "services/SetNotificationRead.h"

#include "platform/SceneObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Core::Notifications::Notification;
using Core::Notifications::NotificationEvents;
using Core::Notifications::NotificationRefresher;
using Core::Notifications::NotificationWidget;
using Core::Notifications::SetNotificationRead;
using Core::Utils::SaveDataManager;

namespace
{

class NotificationsTest : public BackendFixture
{
protected:
    void SetUp() override
    {
        BackendFixture::SetUp();
        // The holder test builds its view from a registered badge template, so the templates have
        // to exist before a test body runs.
        RegisterXPTemplates();
        SaveDataManager::Instance();
    }

    // A view with a number, a badge and a flag.
    struct View
    {
        NotificationWidget* widget = nullptr;
        Platform::Text* num = nullptr;
        Platform::SceneObject* badge = nullptr;
        Platform::SceneObject* flag = nullptr;

        // Folds the three parts into one string, so a single comparison covers them all: the
        // number 1 with badge and flag active reads "1 badge flag", and with both hidden just "1".
        std::string Shown() const
        {
            return num->GetText() + (badge->ActiveSelf() ? " badge" : "") + (flag->ActiveSelf() ? " flag" : "");
        }
    };
    static View MakeView(std::vector<Notification> filters, bool clearInstantly)
    {
        View view;
        Platform::SceneObject* root = Platform::SceneObject::Create("View");
        Platform::RectTransform::Ensure(*root);
        view.widget = root->AddComponent<NotificationWidget>();
        view.num = Platform::RectTransform::Create("Num", root)->Object()->AddComponent<Platform::Text>("");
        Platform::RectTransform* badge = Platform::RectTransform::Create("Badge", root);
        Platform::RectTransform* flag = Platform::RectTransform::Create("Flag", root);
        view.badge = badge->Object();
        view.flag = flag->Object();
        // The parts are handed over before Configure, so the widget has something to show its
        // first count on.
        view.widget->SetParts({view.num, badge, flag});
        view.widget->Configure(std::move(filters), clearInstantly);
        return view;
    }
    // The default differs from an empty string and from an empty table, so a key that was never
    // written can be told apart.
    static std::string Saved() { return SaveDataManager::GetString(NotificationRefresher::LOCAL_NOTIFICATIONS, "<none>"); }
};

} // namespace

TEST_F(NotificationsTest, ViewsCountTheEntriesTheirFiltersMatch)
{
    View ocean = MakeView({{"inventory", "Ocean"}}, false);
    // An empty item in a filter stands for the whole location, so this view counts both Ocean and
    // Mint below.
    View inventory = MakeView({{"inventory", ""}}, true);
    View twice = MakeView({{"inventory", ""}, {"inventory", "Ocean"}}, false);
    View elsewhere = MakeView({{"shop", ""}}, false);
    NotificationRefresher* store = NotificationRefresher::Instance();

    // The item comes first here and the location second, the reverse of the order in a filter.
    store->SendLocalNotification("Ocean", "inventory");
    EXPECT_EQ(ocean.Shown(), "1 badge flag");
    EXPECT_EQ(inventory.Shown(), "1 badge flag");
    EXPECT_EQ(twice.Shown(), "2 badge flag"); // one announcement, two matching filters
    EXPECT_EQ(elsewhere.Shown(), "0");
    EXPECT_EQ(Saved(), R"({"Ocean":{"location":"inventory","item":"Ocean"}})");

    // The same item again: one entry, but a live view counts both announcements until a refresh.
    store->SendLocalNotification("Ocean", "inventory");
    store->SendLocalNotification("Mint", "inventory");
    // The table is keyed by item, so the second Ocean replaces the first and Mint adds the second
    // entry.
    EXPECT_EQ(store->GetLocalNotifications().size(), 2u);
    EXPECT_EQ(ocean.Shown(), "2 badge flag");
    // Recounts from the table: ocean drops from 2 announcements to 1 entry, and inventory ends at
    // 2, for Ocean and Mint.
    store->RefreshLocalNotifications();
    EXPECT_EQ(ocean.Shown(), "1 badge flag");
    EXPECT_EQ(inventory.Shown(), "2 badge flag");

    // A filter with an item matches that item whatever location is stored for it.
    store->SendLocalNotification("Ocean", "shop");
    // Ocean is stored under shop by now, but the filter names the item, so the entry is removed
    // all the same and Mint is left.
    store->SetNotificationsRead({{"inventory", "Ocean"}});
    EXPECT_EQ(store->GetLocalNotifications().count("Ocean"), 0u);
    EXPECT_EQ(ocean.Shown(), "0 flag");  // clear-instantly off: the flag stays until the next count
    EXPECT_EQ(inventory.Shown(), "1 badge flag");
    EXPECT_EQ(Saved(), R"({"Mint":{"location":"inventory","item":"Mint"}})");
}

TEST_F(NotificationsTest, ReadMarkerClearsItsLocationHalfASecondAfterItStarts)
{
    NotificationRefresher* store = NotificationRefresher::Instance();
    store->SendLocalNotification("Ocean", "inventory");
    store->SendLocalNotification("Mint", "inventory");
    store->SendLocalNotification("Gold", "shop");
    // Created after the sends, so its 2 comes from the stored table and not from announcements.
    View inventory = MakeView({{"inventory", ""}}, true);
    EXPECT_EQ(inventory.Shown(), "2 badge flag");

    std::vector<std::string> cleared;
    const auto subscription = NotificationEvents::ClearNotificationsLocation.Subscribe(
        [&](const std::string& location) { cleared.push_back(location); });
    auto* marker = Platform::SceneObject::Create("Screen")->AddComponent<SetNotificationRead>();
    marker->SetNotifications({{"inventory", ""}});
    Frames(20, 0.02); // 0.4 s
    EXPECT_EQ(store->GetLocalNotifications().size(), 3u);
    // Ten more frames bring the total to 0.6 s, past the half second; at 0.4 s all three entries
    // were still there.
    Frames(10, 0.02);
    // One event for the location, although two entries, Ocean and Mint, were removed.
    EXPECT_EQ(cleared, std::vector<std::string>{"inventory"});
    EXPECT_EQ(store->GetLocalNotifications().size(), 1u);
    // This view clears instantly, so the flag goes along with the badge; without that setting it
    // would read "0 flag".
    EXPECT_EQ(inventory.Shown(), "0");
    EXPECT_EQ(Saved(), R"({"Gold":{"location":"shop","item":"Gold"}})");

    // A marker whose filters match nothing sends nothing and writes nothing.
    SaveDataManager::SetString(NotificationRefresher::LOCAL_NOTIFICATIONS, "untouched");
    store->SetNotificationsRead({{"nowhere", ""}, {"inventory", "Saturn"}});
    EXPECT_EQ(cleared.size(), 1u);
    EXPECT_EQ(Saved(), "untouched");
    // The handler holds a reference to the local cleared, so it must be removed before the test
    // returns.
    NotificationEvents::ClearNotificationsLocation.Unsubscribe(subscription);
}

TEST_F(NotificationsTest, StoredTableSurvivesARestartAndUnreadableTextStartsEmpty)
{
    NotificationRefresher::Instance()->SendLocalNotification("Ocean", "inventory");
    // The table must be saved before the reset, since the refresher created afterwards has just
    // the save data to load from.
    SaveDataManager::Instance()->Save(false);
    Platform::Engine::Get().Reset();
    EXPECT_EQ(NotificationRefresher::Instance()->GetLocalNotifications().at("Ocean"), (Notification{"inventory", "Ocean"}));

    struct Case
    {
        const char* stored;
        size_t entries;
    };
    const Case cases[] = {
        {"", 0},
        {"{}", 0},
        {"not json", 0},
        {"[1, 2]", 0},
        {R"({"Ocean": "inventory"})", 0},
        {R"({"Ocean": {"location": 3, "item": "Ocean"}})", 0},
        // One unreadable member makes the whole table unreadable.
        {R"({"Ocean": {"location": "inventory", "item": "Ocean"}, "Mint": 7})", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        Platform::Engine::Get().Reset();
        // Stored after the reset and before Instance(), so the new refresher starts from this
        // text.
        SaveDataManager::SetString(NotificationRefresher::LOCAL_NOTIFICATIONS, c.stored);
        NotificationRefresher* store = NotificationRefresher::Instance();
        EXPECT_EQ(store->GetLocalNotifications().size(), c.entries);
        store->SendLocalNotification("Gold", "inventory");
        Core::Notifications::NotificationRefresher::Store written;
        std::string problem;
        EXPECT_TRUE(NotificationRefresher::DecodeTable(Saved(), written, problem)) << Saved();
        // The refresher must recover from unreadable text: the next send writes a table that
        // decodes again. As each row starts with 0 entries, it holds 1, the Gold just sent.
        EXPECT_EQ(written.size(), c.entries + 1);
    }
}

TEST_F(NotificationsTest, HolderMakesItsViewFromTheBadgeTemplate)
{
    NotificationRefresher::Instance()->SendLocalNotification("Ocean", "inventory");
    Platform::SceneObject* cell = Platform::SceneObject::Create("Cell", nullptr);
    // Kept inactive until filters, template and clearing are all set, because the holder makes its
    // view when the cell becomes active.
    cell->SetActive(false);
    auto* holder = cell->AddComponent<Core::Notifications::NotificationHolder>();
    holder->SetNotifications({{"inventory", "Ocean"}});
    holder->SetNotificationWidget(XPTemplates::NOTIFICATION_BADGE);
    holder->SetClearInstantly(true);
    cell->SetActive(true);
    // Fatal, because the lines below use the widget through this pointer.
    ASSERT_NE(holder->GetWidget(), nullptr);
    EXPECT_EQ(holder->GetWidget()->GetCount(), 1);
    EXPECT_TRUE(holder->GetWidget()->IsShowingNotification());

    // Hidden and shown again: it counts from scratch.
    holder->GetWidget()->Object()->SetActive(false);
    // Ocean is removed while the widget is hidden, so the 0 below shows that it counts again on
    // activation and does not keep its old 1.
    NotificationRefresher::Instance()->SetNotificationsRead({{"inventory", ""}});
    holder->GetWidget()->Object()->SetActive(true);
    EXPECT_EQ(holder->GetWidget()->GetCount(), 0);
    EXPECT_FALSE(holder->GetWidget()->IsShowingNotification());
}
