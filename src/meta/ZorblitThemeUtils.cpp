#include "meta/ZorblitThemeUtils.h"

#include "core/savedata/SaveDataManager.h"
#include "game/BallTemplates.h"
#include "meta/BallThemeAccessor.h"
#include "meta/QuestSystem.h"
#include "meta/TargetValueMetadata.h"
#include "platform/Templates.h"

const BallThemeAccessor* ZorblitThemeUtils::GetCurrentlyEquippedBall() const
{
    // The equipped items come from the item-theme manager, which holds no descriptors yet: the
    // default skin is worn, once its ball template is packaged.
    static const BallThemeAccessor defaultBall = []
    {
        BallThemeAccessor ball;
        ball.clientID = DEFAULT_BALL_THEME;
        ball.category = BALL_CATEGORY_ID;
        ball.isDefault = true;
        ball.m_ball = BallTemplates::DEFAULT_BALL;
        return ball;
    }();
    return Platform::Templates::Exists(defaultBall.m_ball) ? &defaultBall : nullptr;
}

void ZorblitThemeUtils::TryUnequipFreeTrialSkin()
{
    using Core::Utils::SaveDataManager;
    if (SaveDataManager::GetString(FREE_TRIAL_SKIN).empty())
    {
        return;
    }
    // The skin saved under PREVIOUS_SKIN_BEFORE_TRIAL (default DEFAULT_BALL_THEME) is equipped
    // again here once the item-theme manager holds the descriptors.
    SaveDataManager::SetString(FREE_TRIAL_SKIN, "");
}

void ZorblitThemeUtils::UnlockTheme()
{
    Quests::QuestSystem::Instance()->SendQuestObjectiveEvent("UnlockXSkins", Quests::TargetValueMetadata(1));
}
