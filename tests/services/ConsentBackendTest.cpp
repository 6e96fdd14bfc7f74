#include "ConsentFixture.h"

#include "backend/objects/ServerObjectBase.h"
#include "core/JSON.h"
#include "services/GDPRConsentRecord.h"
#include "services/GDPRServer.h"

#include <optional>

using Core::GDPR::GDPRConsentRecord;
using Core::GDPR::GDPRManager;
using Core::GDPR::StoredConsent;

namespace
{

class ConsentBackendTest : public ConsentFixture
{
protected:
    // The consent record of a player reply, from the JSON of its "consents" (null: no member).
    static std::shared_ptr<GDPRConsentRecord> Record(const char* consents)
    {
        std::string text = R"({"object_id": "gdpr-1", "object_type": "gdpr_consent_record")";
        if (consents != nullptr)
        {
            text += std::string(R"(, "consents": )") + consents;
        }
        text += "}";
        bool ok = false;
        JsonValue value = JSON::JsonDecode(text, ok);
        EXPECT_TRUE(ok) << text;
        auto record = Grovik::MakeServerObject<GDPRConsentRecord>();
        record->ParseResponse(value.AsTable(), true);
        return record;
    }

    static std::vector<TestSupport::ConsentEntry> EntriesOf(const std::string& id)
    {
        std::vector<TestSupport::ConsentEntry> found;
        for (const auto& entry : s_live->ConsentEntries())
        {
            if (entry.consentId == id)
            {
                found.push_back(entry);
            }
        }
        return found;
    }

    // Waits until `count` device-permission entries have arrived, and the queue has had time
    // to send what was queued with them (the same record queued twice before it goes out is
    // one request).
    void WaitForDeviceEntries(size_t count)
    {
        ASSERT_TRUE(PumpUntil([&] { return EntriesOf(GDPRManager::DEVICE_CONSENT).size() >= count; }));
        PumpFor(1.5);
    }
};

} // namespace

// One answer is one PUT to the consent action holding exactly one entry, sent before any
// player exists.
TEST_F(ConsentBackendTest, AnAnswerIsOnePutWithOneEntryAlsoWithoutAPlayer)
{
    Core::GDPR::GDPRServer server;
    server.UpdateGDPRAgreed("v7", false, 1234567890123);
    ASSERT_TRUE(PumpUntil([&] { return !s_live->CallsTo("gdpr/consent").empty(); }));
    const auto calls = s_live->CallsTo("gdpr/consent");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].http.method, "PUT");
    EXPECT_TRUE(calls[0].playerId.empty()) << "no player yet";
    const JsonTable* args = calls[0].requestDataTable.Get("args").TryTable();
    ASSERT_NE(args, nullptr);
    const JsonList* list = args->Get("consent_list").TryList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    const JsonTable* entry = (*list)[0].TryTable();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Size(), 3u);
    EXPECT_EQ(entry->Get("consent_id").AsString(), "v7");
    EXPECT_EQ(entry->Get("status").AsString(), "refused");
    EXPECT_EQ(entry->Get("device_time").AsLong(), 1234567890123);
}

// The backend's record against the local answer: the local answer is sent again when the
// backend lacks it or holds another answer from an older device time; "admin_revoked" clears
// the local answer to a refusal at time 0; other statuses are not read.
TEST_F(ConsentBackendTest, TheRecordIsReconciledWithTheLocalAnswer)
{
    struct Case
    {
        const char* what;
        std::optional<bool> local; // stored answer for v1 at time 2000
        const char* consents;      // the record's "consents", or null for no member
        std::vector<std::pair<std::string, int64_t>> sent;
        std::optional<bool> after;
        int64_t afterTime;
    };
    const int64_t future = START + 1000000000;
    const std::string futureEntry = R"([{"consent_id": "v1", "status": "consented", "device_time": )" +
                                    std::to_string(future) + "}]";
    const Case cases[] = {
        {"backend consented earlier than a local refusal", false,
         R"([{"consent_id": "v1", "status": "consented", "device_time": 1000}])", {{"refused", 2000}}, false, 2000},
        {"backend consented later", false, R"([{"consent_id": "v1", "status": "consented", "device_time": 3000}])", {},
         false, 2000},
        {"entries compared in order: an older refusal, then a consent", true, R"([{"consent_id": "v1", "status": "refused", "device_time": 1000},
                                     {"consent_id": "v1", "status": "consented", "device_time": 1500}])",
         {{"consented", 2000}}, true, 2000},
        {"admin_revoked", true, R"([{"consent_id": "v1", "status": "admin_revoked", "device_time": 1000}])", {}, false, 0},
        {"no entry while unanswered", std::nullopt, R"([{"consent_id": "other", "status": "consented", "device_time": 1}])",
         {{"refused", 0}}, std::nullopt, 0},
        {"no entry for a local consent", true, "[]", {{"consented", 2000}}, true, 2000},
        {"no consents member", true, nullptr, {{"consented", 2000}}, true, 2000},
        {"an unknown status", true, R"([{"consent_id": "v1", "status": "maybe", "device_time": 1000}])",
         {{"consented", 2000}}, true, 2000},
        {"a device time in the future", false, futureEntry.c_str(), {}, false, 2000},
        {"a negative device time", false, R"([{"consent_id": "v1", "status": "consented", "device_time": -5}])",
         {{"refused", 2000}}, false, 2000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        s_live->Reset();
        if (GDPRManager* old = GDPRManager::Instance())
        {
            Platform::Engine::Get().Destroy(old->Object());
        }
        Core::Utils::SaveDataManager::DeleteAll();
        if (c.local)
        {
            StoreAnswer("v1", *c.local, 2000);
        }
        GDPRManager* manager = Manager();
        manager->SetConsentRecord(Record(c.consents));
        EXPECT_TRUE(s_live->ConsentEntries().empty()) << "nothing is reconciled before the settings";
        ConsentSettings("");
        WaitForDeviceEntries(1);
        std::vector<std::pair<std::string, int64_t>> sent;
        for (const auto& entry : EntriesOf("v1"))
        {
            sent.emplace_back(entry.status, entry.deviceTime);
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(StoredConsent::Answer("v1"), c.after);
        EXPECT_EQ(StoredConsent::Time("v1"), c.afterTime);
        EXPECT_EQ(manager->HasAnsweredGDPR(), c.after.has_value()) << "a revoked consent counts as answered";
    }
}

// The device's permission is recorded at settings updates with the time it was stored; a
// change found at a resume is stored with a new time and goes out at the next update.
TEST_F(ConsentBackendTest, TheDevicePermissionIsRecordedAtSettingsUpdates)
{
    Platform::AdvertisingIdentifier::SetTrackingEnabled(true);
    Manager();
    const int64_t first = StoredConsent::Time(GDPRManager::DEVICE_CONSENT);
    ASSERT_GT(first, 0);
    ConsentSettings("");
    WaitForDeviceEntries(1);

    PumpFor(1.0);
    Platform::AdvertisingIdentifier::SetTrackingEnabled(false);
    Platform::App::Pause();
    Platform::App::Resume();
    Frames(2);
    const int64_t second = StoredConsent::Time(GDPRManager::DEVICE_CONSENT);
    EXPECT_GT(second, first) << "the change is stored with its own time";
    EXPECT_TRUE(EntriesOf(GDPRManager::DEVICE_CONSENT).size() == 1) << "and waits for the next update";
    ConsentSettings("");
    WaitForDeviceEntries(2);
    const auto entries = EntriesOf(GDPRManager::DEVICE_CONSENT);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].status, "consented");
    EXPECT_EQ(entries[0].deviceTime, first);
    EXPECT_EQ(entries[1].status, "refused");
    EXPECT_EQ(entries[1].deviceTime, second);
}
