/*
 * Shows a sliding banner with a privacy button and a close button, built in code and instantiated
 * from a registered template. RegisterTemplate has to run before Show, which returns null
 * otherwise; the caller then uses Config to start the optional timer. The buttons, the timer and
 * the PopUpOpening event all end in ClosePopup, which plays the outro and hands over to
 * OnCloseAnimFinished to destroy the object. The static s_isShowing flag is what keeps a second
 * banner away, so each way out has to clear it.
 */
#include "services/GDPRReminderWidget.h"

#include "ads/Dispatcher.h"
#include "core/PopupBase.h"
#include "platform/AnimatorController.h"
#include "platform/Engine.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "services/ConsentLook.h"
#include "services/PopUpGDPRPrivacy.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"
#include "ui/UIEvents.h"
#include "ui/UIShapes.h"

namespace Core::GDPR
{

namespace
{

constexpr float BANNER_HEIGHT = 176.0f;
constexpr float SLIDE_TIME = 0.25f;

std::shared_ptr<const Platform::AnimatorController> BannerController()
{
    // Built on the first call and shared by later banners, since nothing in the clips depends on
    // the single widget.
    static const std::shared_ptr<const Platform::AnimatorController> controller = [] {
        using Platform::AnimatedProperty;
        using Platform::AnimationCurve;
        using Platform::CurveEase;
        auto made = std::make_shared<Platform::AnimatorController>();
        // 176 + 40 = 216. With the pivot on the banner's upper edge, that edge starts 216 units
        // above the canvas top and the lower edge 40 above it, so the banner is fully out of view
        // before the intro and after the outro.
        const float above = BANNER_HEIGHT + 40.0f;
        Platform::AnimationClip intro(SLIDE_TIME);
        intro.SetCurve(AnimatedProperty::PositionY, AnimationCurve::Between(above, -24.0f, SLIDE_TIME, CurveEase::BackOut));
        made->AddState(GDPRReminderWidget::ANIM_INTRO, std::move(intro));
        Platform::AnimationClip outro(SLIDE_TIME);
        outro.SetCurve(AnimatedProperty::PositionY, AnimationCurve::Between(-24.0f, above, SLIDE_TIME, CurveEase::EaseIn))
            .SetAlpha(AnimationCurve::Between(1.0f, 0.0f, SLIDE_TIME));
        made->AddState(GDPRReminderWidget::ANIM_OUTRO, std::move(outro));
        return made;
    }();
    return controller;
}

} // namespace

void GDPRReminderWidget::RegisterTemplate()
{
    Platform::Templates::Register(PREFAB_NAME, &GDPRReminderWidget::Build);
}

void GDPRReminderWidget::Build(Platform::SceneObject& root)
{
    auto* widget = root.AddComponent<GDPRReminderWidget>();
    Platform::RectTransform& rect = Platform::RectTransform::Ensure(root);
    rect.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
    rect.SetPivot({0.5f, 1.0f});
    rect.SetSizeDelta({ConsentLook::CARD_WIDTH + 40.0f, BANNER_HEIGHT});
    // The same -24 at which the intro ends and the outro starts; change them together or the
    // banner jumps.
    rect.SetAnchoredPosition({0.0f, -24.0f});
    // The card takes the touches that miss the buttons: nothing behind the banner gets them.
    UIShapes::Panel("Card", &root, {0.0f, 0.0f}, {ConsentLook::CARD_WIDTH + 40.0f, BANNER_HEIGHT}, UIShapes::CARD,
                    UIShapes::CARD_CORNER)
        ->SetRaycastTarget(true);
    root.AddComponent<Platform::CanvasGroup>();
    Platform::Text* body = ConsentLook::Label("Body", &root, ConsentLook::Lookup("GDPRReminder.Body"), 24, ConsentLook::INK,
                                              20.0f, 600.0f, 70.0f, Platform::TextAnchor::UpperLeft);
    (void)body;
    Platform::Button* privacy = ConsentLook::PillButton("PrivacyButton", &root, ConsentLook::Lookup("GDPROneTap.PrivacySettings"),
                                                        ConsentLook::Accent(), ConsentLook::WHITE, -120.0f, 98.0f, 380.0f, 60.0f);
    Platform::Button* close = ConsentLook::PillButton("CloseButton", &root, ConsentLook::Lookup("Generic.Close"),
                                                      ConsentLook::QUIET_BUTTON, ConsentLook::INK, 210.0f, 98.0f, 220.0f, 60.0f);
    // Kept so that ClosePopup can disable the button while the outro plays.
    widget->m_closeButton = close;
    UIAnimator* animator = UIAnimator::AddTo(root, BannerController());
    UIAnimator::UIAnimState intro;
    intro.animationName = ANIM_INTRO;
    animator->AddState(intro);
    UIAnimator::UIAnimState outro;
    outro.animationName = ANIM_OUTRO;
    animator->AddState(outro);
    widget->m_animator = animator;
    ConsentLook::OnClick(privacy, [widget] { widget->OnPrivacyPressed(); });
    ConsentLook::OnClick(close, [widget] { widget->ClosePopup(); });
}

GDPRReminderWidget* GDPRReminderWidget::Show()
{
    if (s_isShowing || !Platform::Templates::Exists(PREFAB_NAME))
    {
        return nullptr;
    }
    ScreenManager* screens = ScreenManager::Instance();
    Platform::SceneObject* canvas = screens != nullptr ? screens->GetCanvas() : nullptr;
    Platform::SceneObject* object = Platform::Templates::Instantiate(PREFAB_NAME, canvas);
    // A template instance without the component counts as a failure: the object is destroyed below
    // so that it does not stay on the canvas, and the flag is still false, so a later Show can try
    // again.
    GDPRReminderWidget* widget = object != nullptr ? object->GetComponent<GDPRReminderWidget>() : nullptr;
    if (widget == nullptr)
    {
        if (object != nullptr)
        {
            Platform::Engine::Get().Destroy(object);
        }
        return nullptr;
    }
    s_isShowing = true;
    return widget;
}

void GDPRReminderWidget::OnCreate()
{
    BaseBehaviour::OnCreate();
    Analytics::Dispatcher::SendEvent("gdpr_interrupting_popup", "name", JsonValue("widget"));
    // The id is kept because OnDestroy needs it to unsubscribe; the handler captures this and must
    // not outlive the widget.
    m_popupOpening = UIEvents::PopUpOpening.Subscribe(this, [this] { ClosePopup(); });
    if (UIAnimator* animator = m_animator.Get())
    {
        animator->PlayAnimation(ANIM_INTRO, nullptr);
    }
}

void GDPRReminderWidget::OnDestroy()
{
    UIEvents::PopUpOpening.Unsubscribe(m_popupOpening);
    // However it goes (a screen change, a scene change), the next reminder may show.
    s_isShowing = false;
    BaseBehaviour::OnDestroy();
}

void GDPRReminderWidget::Config(bool autoClose, float autoCloseTime)
{
    // Stored before the routine starts, because AutoClose reads its delay from this field. With
    // autoClose false no timer runs and the banner waits for a button or a popup.
    m_closeTime = autoCloseTime;
    if (autoClose)
    {
        m_autoClose = StartRoutine(AutoClose(), "AutoClose");
    }
}

Platform::Routine GDPRReminderWidget::AutoClose()
{
    co_await Platform::WaitForSeconds{m_closeTime};
    // Cleared before closing: without an animator ClosePopup reaches OnCloseAnimFinished at once,
    // which would otherwise stop the very routine that is running.
    m_autoClose = 0;
    ClosePopup();
}

void GDPRReminderWidget::OnPrivacyPressed()
{
    // Opening the popup closes the widget as well (PopUpOpening).
    PopupBase::ShowPopup<PopUpGDPRPrivacy>(PopUpGDPRPrivacy::PREFAB_NAME);
    // Usually returns at once, as the widget is already closing by then; it still closes the
    // banner if ShowPopup raised no opening event.
    ClosePopup();
}

void GDPRReminderWidget::ClosePopup()
{
    if (m_closing)
    {
        return;
    }
    // Set before the animation starts, so that a second request during the 0.25 seconds of the
    // outro neither restarts it nor finishes the widget twice.
    m_closing = true;
    if (Platform::Button* close = m_closeButton.Get())
    {
        close->SetInteractable(false);
    }
    UIAnimator* animator = m_animator.Get();
    if (animator == nullptr)
    {
        // With no outro to wait for, the widget finishes in the same call.
        OnCloseAnimFinished();
        return;
    }
    // The callback runs later, and a scene change may destroy the widget in between; the reference
    // then gives null and the callback does nothing.
    Platform::Ref<GDPRReminderWidget> self(this);
    animator->PlayAnimation(ANIM_OUTRO, [self] {
        if (GDPRReminderWidget* widget = self.Get())
        {
            widget->OnCloseAnimFinished();
        }
    });
}

void GDPRReminderWidget::OnCloseAnimFinished()
{
    // Still set when something other than the timer closed the banner. With a 10 second timer and
    // a press after 3 seconds, the routine would have 7 seconds left to wait, so it is stopped
    // here.
    if (m_autoClose != 0)
    {
        StopRoutine(m_autoClose);
        m_autoClose = 0;
    }
    // Cleared here as well as in OnDestroy, so a new Show need not wait for the object's
    // destruction.
    s_isShowing = false;
    if (!IsDestroyed())
    {
        Platform::Engine::Get().Destroy(Object());
    }
}

} // namespace Core::GDPR
