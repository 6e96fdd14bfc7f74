/*
 * Keeps a player's consent answers in the save data and reports new ones to the server. Give is
 * the way in for a new answer: it checks the version, stores the answer, and only then calls the
 * server, so the local record is already made by that time.
 */
#include "services/StoredConsent.h"

#include "core/Date.h"
#include "core/savedata/SaveDataManager.h"
#include "platform/Log.h"
#include "services/GDPRServer.h"

namespace Core::GDPR
{

using Utils::SaveDataManager;

std::optional<bool> StoredConsent::Answer(const std::string& consentId)
{
    // The default -1 stands for a missing entry, which keeps a stored refusal, 0, apart from no
    // answer.
    const int answer = SaveDataManager::GetInt(AGREED_KEY, consentId, -1);
    if (answer == -1)
    {
        return std::nullopt;
    }
    return answer != 0;
}

int64_t StoredConsent::Time(const std::string& consentId)
{
    return SaveDataManager::GetLong(TIME_AGREED_KEY, consentId, 0);
}

void StoredConsent::Store(const std::string& consentId, bool agreed, int64_t time)
{
    SaveDataManager::SetInt(AGREED_KEY, consentId, agreed ? 1 : 0);
    SaveDataManager::SetLong(TIME_AGREED_KEY, consentId, time);
    if (SaveDataManager* store = SaveDataManager::Instance())
    {
        store->Save(false);
    }
}

bool StoredConsent::Give(GDPRServer& server, const std::string& version, bool agreed)
{
    if (version.empty())
    {
        Platform::Log::Error("Consent: the consent asset has no version; the answer is not kept");
        return false;
    }
    // Read once, so the stored time and the sent time are equal.
    const int64_t now = Utils::Date::GetEpochTimeMills();
    Store(version, agreed, now);
    server.UpdateGDPRAgreed(version, agreed, now);
    return true;
}

} // namespace Core::GDPR
