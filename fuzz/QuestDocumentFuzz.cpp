// Quest documents come from the backend (and its cache on disk): building a quest from any
// document must never crash, and the quests built must take reports, complete and reset
// without ever holding a quest in two lists or completing one twice.
#include "backend/objects/ServerObjectBase.h"
#include "core/JSON.h"
#include "core/events/QuestEvents.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/ObjectiveEvents.h"
#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "meta/QuestSystemGrovik.h"
#include "meta/TargetValueMetadata.h"
#include "meta/objects/Quest.h"
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

namespace
{

// A data folder for the save store, made once; the store never writes it during a run.
void OpenStore()
{
    static const bool opened = []
    {
        Platform::Log::SetConsoleLevel(Platform::LogLevel::Error);
        std::string folder = (std::filesystem::temp_directory_path() / "zorblit-questfuzz-XXXXXX").string();
        if (::mkdtemp(folder.data()) == nullptr)
        {
            std::abort();
        }
        Platform::Preferences::OpenShared(folder);
        Core::Utils::SaveDataManager::DontSave(true);
        return true;
    }();
    (void)opened;
}

void CheckLists()
{
    std::set<const Quests::Quest*> held;
    const Quests::QuestSystem& system = *Quests::QuestSystem::Instance();
    for (const auto* list : {&system.GetQueuedQuests(), &system.GetActiveQuests(), &system.GetCompletedQuests()})
    {
        for (const auto& quest : *list)
        {
            if (!held.insert(quest.get()).second)
            {
                __builtin_trap();
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OpenStore();
    bool decoded = false;
    const JsonValue json = JSON::JsonDecode(std::string(reinterpret_cast<const char*>(data), size), decoded);
    if (!decoded || !json.IsTable())
    {
        return 0;
    }
    Core::Utils::SaveDataManager::DeleteAll();
    Quests::QuestSystem::ResetForTesting();
    Quests::QuestSystem& system = *Quests::QuestSystem::Instance();

    auto document = Grovik::MakeServerObject<GrovikObjects::Quest>();
    document->ParseResponse(json, true);
    Grovik::QuestSystemGrovik::ParseServerQuestIntoQuestSystem(document);
    // The same document again (as a second listing of it) builds nothing more.
    Grovik::QuestSystemGrovik::ParseServerQuestIntoQuestSystem(document);
    if (system.GetQueuedQuestListCount() > 1)
    {
        __builtin_trap();
    }
    system.Initialize();
    system.StartQuestByIndex(0);

    int completions = 0;
    const auto id = Core::Events::QuestEvents::QuestCompleted.Subscribe([&](Quests::Quest&) { ++completions; });
    // Values of every size and sign, large ones twice so that sums reach the int's ends.
    uint32_t value = 1;
    for (const char* event : Quests::ObjectiveEvents::ALL)
    {
        for (int repeat = 0; repeat < 2; ++repeat)
        {
            system.SendQuestObjectiveEvent(event, Quests::TargetValueMetadata(static_cast<int32_t>(value)));
        }
        system.SendQuestObjectiveEvent(event, std::any());
        value = value * 2654435761u + 7u;
        CheckLists();
    }
    if (system.GetCompletedQuestCount() == 1)
    {
        system.ResetQuest(system.GetCompletedQuests().front(), 0);
        CheckLists();
    }
    Core::Events::QuestEvents::QuestCompleted.Unsubscribe(id);
    if (completions > 1)
    {
        __builtin_trap();
    }
    return 0;
}
