/*
 * Shows a first-play hint until a completion event arrives, then saves that it is done. Create
 * builds the objects, and activating the root lets OnCreate read the saved flag, set the hint's
 * visibility and subscribe. OnFTUEComplete closes the state once, with m_done as the copy of the
 * saved flag that it checks.
 */
#include "ui/FTUE.h"

#include "core/savedata/SaveDataManager.h"
#include "game/GameEvents.h"
#include "game/RingTimer.h"
#include "services/TextManager.h"
#include "ui/UIShapes.h"

#include "platform/SceneObject.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"

bool FTUE::GetDone()
{
    return Core::Utils::SaveDataManager::GetBool(FTUE_COMPLETE, false);
}

FTUE* FTUE::Create(Platform::SceneObject& parent)
{
    Platform::RectTransform* root = Platform::RectTransform::Create("FTUE", &parent);
    root->Stretch();
    Platform::RectTransform* hint = Platform::RectTransform::Create("Hint", root->Object());
    // Low on the screen, between the shield bar and the column.
    hint->SetAnchors({0.5f, 0.0f}, {0.5f, 0.0f});
    hint->SetSizeDelta({600.0f, 80.0f});
    hint->SetAnchoredPosition({0.0f, 265.0f});
    UIShapes::Panel("Backing", hint->Object(), {0.0f, 0.0f}, {640.0f, 64.0f}, UIShapes::BUBBLE, 32.0f);
    UIShapes::Label("Text", hint->Object(), {0.0f, 2.0f}, {620.0f, 64.0f}, Core::Localisation::TextManager::Get(HINT_KEY), 28);
    // Built inactive so the hint is set before the creation hook runs.
    root->Object()->SetActive(false);
    auto* ftue = root->Object()->AddComponent<FTUE>();
    ftue->SetHint(hint->Object());
    root->Object()->SetActive(true);
    return ftue;
}

void FTUE::OnCreate()
{
    BaseBehaviour::OnCreate();
    m_done = GetDone();
    // Equal means wrong: a hint that is active when done, or inactive when not, is flipped;
    // otherwise it is left alone.
    if (m_hint != nullptr && m_hint->ActiveSelf() == m_done)
    {
        m_hint->SetActive(!m_done);
    }
    GameEvents::FTUEComplete.Subscribe(this, &FTUE::OnFTUEComplete);
}

void FTUE::OnDestroy()
{
    // Balances the subscription in OnCreate, so that the event does not call into a destroyed
    // component.
    GameEvents::FTUEComplete.UnsubscribeAll(this);
    BaseBehaviour::OnDestroy();
}

void FTUE::OnFTUEComplete()
{
    // A later completion saves nothing again and leaves the ring clock's speed alone.
    if (m_done)
    {
        return;
    }
    Core::Utils::SaveDataManager::SetBool(FTUE_COMPLETE, true);
    m_done = true;
    if (m_hint != nullptr && !m_hint->IsDestroyed())
    {
        m_hint->SetActive(false);
    }
    if (RingTimer::IsInitialised())
    {
        RingTimer::Instance()->SetSlowMo(1.0f);
    }
}
