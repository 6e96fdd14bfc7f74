#include "ui/Screen.h"

#include "ui/UIAnimator.h"

void Screen::OnCreate()
{
    Core::BaseBehaviour::OnCreate();
    if (m_uiAnimator.Get() == nullptr)
    {
        m_uiAnimator = GetComponent<UIAnimator>();
    }
}

UIAnimator* Screen::GetUIAnimator() const
{
    return m_uiAnimator.Get();
}
