/*
 * Matches quest events by name and compares their number, or the running sum of such numbers, with
 * a target through QuestSystem. The sum lives in a member and is mirrored in the quests bucket
 * under the save id: construction reads it back, each counted event writes it, and a reset clears
 * both copies.
 */
#include "meta/ObjectiveTargetValue.h"

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "core/utils/PrimitiveUtils.h"
#include "meta/QuestSystem.h"
#include "meta/TargetValueMetadata.h"
#include "platform/Log.h"

namespace Quests
{

using Core::Utils::BucketQuests;
using Core::Utils::SaveDataManager;

ObjectiveTargetValue::ObjectiveTargetValue(std::string id, SubQuest& parent, const std::string& description,
                                           std::string eventType, std::string comparator, int32_t targetValue,
                                           bool accumulates)
    : QuestObjective(std::move(id), parent), m_eventType(std::move(eventType)), m_comparator(std::move(comparator)),
      m_targetValue(targetValue), m_accumulates(accumulates)
{
    (void)description;
    // Qualified because a virtual call made in a constructor would not reach a further derived
    // override anyway.
    ObjectiveTargetValue::Load();
}

bool ObjectiveTargetValue::CheckEvent(const std::string& questEvent, const std::any& metaData)
{
    if (questEvent != m_eventType)
    {
        return false;
    }
    const auto* metadata = std::any_cast<TargetValueMetadata>(&metaData);
    // The pointer form of any_cast answers null instead of throwing, both for an empty value and
    // for one of another type.
    if (metadata == nullptr)
    {
        if (metaData.has_value())
        {
            Platform::Log::Warning("Quests: '" + questEvent + "' was reported with a value that is not a number");
        }
        return false;
    }
    if (m_accumulates)
    {
        // Held at the int range: a long run of large values must not wrap the sum negative.
        m_accumulatedValue = PrimitiveUtils::SaturatingAdd(m_accumulatedValue, metadata->value);
        // Saved before the comparison, so progress short of the target is kept as well: values 4
        // and then 7 are compared as 4 and 11.
        Save();
        return QuestSystem::IntValueComparisson(m_accumulatedValue, m_targetValue, m_comparator);
    }
    return QuestSystem::IntValueComparisson(metadata->value, m_targetValue, m_comparator);
}

void ObjectiveTargetValue::Reset()
{
    DeleteSave();
    // DeleteSave touches storage only; without this line the next event would add to the old sum
    // and store it again.
    m_accumulatedValue = 0;
}

void ObjectiveTargetValue::Save()
{
    SaveDataManager::SetInt(BucketQuests::OBJECTIVE_ACCUMULATION, m_saveId, m_accumulatedValue);
    QuestObjective::Save();
}

void ObjectiveTargetValue::Load()
{
    QuestObjective::Load();
    m_accumulatedValue = SaveDataManager::GetInt(BucketQuests::OBJECTIVE_ACCUMULATION, m_saveId, 0);
}

void ObjectiveTargetValue::DeleteSave()
{
    QuestObjective::DeleteSave();
    SaveDataManager::DeleteKey(BucketQuests::OBJECTIVE_ACCUMULATION, m_saveId);
}

} // namespace Quests
