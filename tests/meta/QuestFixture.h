#pragma once

#include "core/savedata/Buckets.h"
#include "core/savedata/SaveDataManager.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/Quest.h"
#include "meta/QuestSystem.h"
#include "meta/TargetValueMetadata.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "support/KernelFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Quests on a save store in a temporary data folder, with the warnings written and helpers to
// restart the run (after a clean quit, or killed) and to read stored quest keys.
class QuestFixture : public KernelFixture
{
protected:
    using BucketQuests = Core::Utils::BucketQuests;
    using SaveDataManager = Core::Utils::SaveDataManager;
    using QuestSystem = Quests::QuestSystem;

    // Stands for "no value stored" in the readers below.
    static constexpr int ABSENT = -999;

    void SetUp() override
    {
        KernelFixture::SetUp();
        Platform::Preferences::OpenShared(m_dir.Path());
        QuestSystem::ResetForTesting();
        m_listener = Platform::Log::AddListener(
            [this](Platform::LogLevel level, const std::string& line)
            {
                if (level >= Platform::LogLevel::Warning)
                {
                    m_warnings.push_back(line);
                }
            });
    }
    void TearDown() override
    {
        Platform::Log::RemoveListener(m_listener);
        KernelFixture::TearDown();
        QuestSystem::ResetForTesting();
        Platform::Preferences::CloseShared();
    }

    // A new run on the same data folder. Quit: the store writes its changed buckets first, as
    // a player closing the app leaves it; otherwise only what was written already survives.
    void Restart(bool quit = true)
    {
        if (quit)
        {
            SaveDataManager::Instance()->Save(false);
        }
        Platform::Engine::Get().Reset();
        QuestSystem::ResetForTesting();
        Platform::Preferences::CloseShared();
        Platform::Preferences::OpenShared(m_dir.Path());
    }

    static std::any Value(int32_t value) { return Quests::TargetValueMetadata(value); }

    static int Stored(const char* key, const std::string& subKey) { return SaveDataManager::GetInt(key, subKey, ABSENT); }

    // A quest of one sub-quest "s" holding one target-value objective "o".
    static std::shared_ptr<Quests::Quest> OneObjective(const std::string& id, const std::string& event,
                                                       const std::string& comparator, int32_t target,
                                                       bool accumulates, const std::string& name = "Quest {0}")
    {
        auto quest = std::make_shared<Quests::Quest>(id, name);
        quest->AddSubquest("s").Add<Quests::ObjectiveTargetValue>("o", "", event, comparator, target, accumulates);
        return quest;
    }

    static Quests::ObjectiveTargetValue& ObjectiveOf(const Quests::Quest& quest)
    {
        return *quest.GetSubQuest(0)->GetFirstObjectiveOfType<Quests::ObjectiveTargetValue>();
    }

    // An activated quest system holding these quests as active ones.
    static QuestSystem& ActiveSystem(const std::vector<std::shared_ptr<Quests::Quest>>& quests)
    {
        QuestSystem& system = *QuestSystem::Instance();
        for (const auto& quest : quests)
        {
            system.AddQuest(quest);
            system.StartQuest(quest);
        }
        system.Initialize();
        return system;
    }

    static std::vector<std::string> Ids(const std::vector<std::shared_ptr<Quests::Quest>>& quests)
    {
        std::vector<std::string> ids;
        for (const auto& quest : quests)
        {
            ids.push_back(quest->Id());
        }
        return ids;
    }

    size_t WarningsWith(const std::string& part) const
    {
        size_t count = 0;
        for (const std::string& line : m_warnings)
        {
            count += line.find(part) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    TempDir m_dir{"zorblit-quests"};
    uint64_t m_listener = 0;
    std::vector<std::string> m_warnings;
};
