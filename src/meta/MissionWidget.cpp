/*
 * Builds the mission card, fills it from a quest and reports back when the mission should change.
 * CreateMissionWidget instantiates the template defined at the end, and Init writes the texts and
 * starts the fitting animation. The animations steer the card's life: the end of the completion
 * sends the event that leads to a swap, and the end of the outro destroys the object. The swap
 * button takes the other way, through a network check and an ad check to a video, whose full
 * viewing sends the swap request. Two flags hold this together: m_completeReported limits the
 * completion report to one, and m_leaving shuts out further requests once the outro has begun.
 */
#include "meta/MissionWidget.h"

#include "ads/Dispatcher.h"
#include "core/PopupBase.h"
#include "core/utils/StringExtensions.h"
#include "meta/MissionEvents.h"
#include "meta/ObjectiveTargetValue.h"
#include "meta/Quest.h"
#include "meta/SubQuest.h"
#include "platform/AnimationClip.h"
#include "platform/AnimatorController.h"
#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/ui/Button.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "services/AudioManager.h"
#include "services/TextManager.h"
#include "ui/UIAnimator.h"
#include "ui/PopupNoConnection.h"
#include "ui/UIEvents.h"
#include "ui/UIShapes.h"

namespace Quests
{

namespace
{

// Only the first sub-quest is searched, so a target value held by a later one does not reach the
// card. Null means there is no sub-quest or no such objective in it.
ObjectiveTargetValue* FirstTargetValue(const Quest& quest)
{
    SubQuest* subQuest = quest.GetSubQuest(0);
    return subQuest != nullptr ? subQuest->GetFirstObjectiveOfType<ObjectiveTargetValue>() : nullptr;
}

} // namespace

// No quest and an empty reward list both give 0, so a caller that must tell "no reward" from a
// reward of 0 has to look at the list itself, as Init does for the label.
int MissionWidget::FirstRewardAmount(const Quest* quest)
{
    if (quest == nullptr)
    {
        return 0;
    }
    const std::vector<Reward> rewards = quest->Rewards();
    return rewards.empty() ? 0 : rewards.front().Ammount();
}

MissionWidget* MissionWidget::CreateMissionWidget(std::shared_ptr<Quest> quest, Platform::SceneObject* parent)
{
    if (!quest)
    {
        Platform::Log::Warning("A mission widget needs a quest");
        return nullptr;
    }
    Platform::SceneObject* object = Platform::Templates::Instantiate(MISSION_WIDGET_PREFAB, parent);
    MissionWidget* widget = object != nullptr ? object->GetComponent<MissionWidget>() : nullptr;
    if (widget == nullptr)
    {
        Platform::Log::Error(std::string("No mission widget template at ") + MISSION_WIDGET_PREFAB);
        // An object that was created but has no MissionWidget is destroyed, so that a failed
        // creation leaves nothing behind under the parent.
        if (object != nullptr)
        {
            Platform::Engine::Get().Destroy(object);
        }
        return nullptr;
    }
    // The card is filled before the created event goes out, so listeners run with its texts and
    // animation already set.
    widget->Init(std::move(quest));
    UIEvents::SendMissionWidgetCreatedEvent();
    return widget;
}

void MissionWidget::SetParts(const Parts& parts)
{
    m_descText = parts.descText;
    m_progressText = parts.progressText;
    m_rewardText = parts.rewardText;
}

void MissionWidget::Init(std::shared_ptr<Quest> quest)
{
    m_quest = std::move(quest);
    if (!m_quest)
    {
        return;
    }
    // Fetched before the animation calls below, which read m_uiAnimator; without it the intro is
    // skipped and a completion counts as finished at once.
    m_uiAnimator = Object()->GetComponent<UIAnimator>();
    // With a target of 50, a name like "Collect {0} coins" becomes "Collect 50 coins". Without an
    // objective the name is shown as it is stored.
    const ObjectiveTargetValue* objective = FirstTargetValue(*m_quest);
    // Names carry "{0}" for the target value.
    std::string name = objective != nullptr
                           ? Core::Utils::StringExtensions::FillPlaceholder(m_quest->Name(),
                                                                             std::to_string(objective->TargetValue()))
                           : m_quest->Name();

    if (m_quest->IsComplete())
    {
        DoCompleteAnimation();
        SendMissionCompleteAnalytic();
        MissionEvents::SendMissionRewardedEventEvent(FirstRewardAmount(m_quest.get()));
    }
    // The mark is cleared as soon as the intro has been started, so a card built again for the
    // same quest, for instance after a disable, does not repeat it.
    if (m_quest->IsNew())
    {
        DoIntroAnimation();
        m_quest->SetIsNew(false);
    }

    Platform::Text* progress = m_progressText.Get();
    if (objective != nullptr && objective->IsAccumulative())
    {
        // With 3 of 10 reached this is "3/10". A card without a progress label gets it behind the
        // name instead, as in "Run (3/10)".
        const std::string reached =
            std::to_string(objective->AccumulateValue()) + "/" + std::to_string(objective->TargetValue());
        if (progress != nullptr)
        {
            progress->SetText(reached);
            progress->Object()->SetActive(true);
        }
        else
        {
            name += " (" + reached + ")";
        }
    }
    else if (progress != nullptr)
    {
        progress->SetText({});
        progress->Object()->SetActive(false);
    }
    // Written only now, because the step above may have added the progress to the name.
    if (Platform::Text* desc = m_descText.Get())
    {
        desc->SetText(name);
    }
    if (Platform::Text* reward = m_rewardText.Get())
    {
        // An empty reward list gives a blank label, while a reward whose amount is 0 shows "0".
        reward->SetText(m_quest->Rewards().empty() ? std::string() : std::to_string(FirstRewardAmount(m_quest.get())));
    }
}

void MissionWidget::DoIntroAnimation()
{
    if (UIAnimator* animator = m_uiAnimator.Get())
    {
        animator->PlayAnimation(ANIM_INTRO, nullptr);
    }
}

void MissionWidget::DoCompleteAnimation()
{
    // The callback holds a Ref and not the bare pointer, since the card may be destroyed before
    // the animation ends.
    Platform::Ref<MissionWidget> self(this);
    const auto finished = [self] {
        if (MissionWidget* widget = self.Get())
        {
            widget->CompleteFinished();
        }
    };
    // The completion has to be reported with or without an animator, because the handler swaps the
    // mission only on that event.
    if (UIAnimator* animator = m_uiAnimator.Get())
    {
        animator->PlayAnimation(ANIM_COMPLETE, finished);
    }
    else
    {
        finished();
    }
}

void MissionWidget::CompleteFinished()
{
    // The animation's end and OnDisable can both report the same completion; a second event would
    // make the handler swap away the mission it has just started.
    if (m_completeReported)
    {
        return;
    }
    // Set before the event is sent, because handling it can destroy this card and so lead back
    // here through OnDisable.
    m_completeReported = true;
    MissionEvents::SendMissionCompleteAnimationDoneEvent(*this);
}

void MissionWidget::OnDisable()
{
    BaseBehaviour::OnDisable();
    // Cut short: the handler still swaps the completed mission.
    UIAnimator* animator = m_uiAnimator.Get();
    // A card that is leaving has been swapped already, and an intro cut short has nothing to
    // report, so only an interrupted completion passes.
    if (!m_leaving && animator != nullptr && animator->GetCurrentAnim() == ANIM_COMPLETE)
    {
        CompleteFinished();
    }
}

void MissionWidget::DoOutroAnimation(std::function<void()> callback)
{
    // Set before the animation starts, so that a button press, a video result or a disable during
    // the outro does not ask for another swap.
    m_leaving = true;
    Platform::Ref<MissionWidget> self(this);
    // The callback runs before the destroy, so the handler can create the next card while this one
    // still exists. The card is looked up again afterwards because the callback may have removed
    // it.
    auto finish = [self, callback = std::move(callback)] {
        if (callback)
        {
            callback();
        }
        if (MissionWidget* widget = self.Get())
        {
            Platform::Engine::Get().Destroy(widget->Object());
        }
    };
    // Without an animator the callback and the destroy request both run before this method
    // returns, so a caller should not use the card after the call.
    if (UIAnimator* animator = m_uiAnimator.Get())
    {
        animator->PlayAnimation(ANIM_OUTRO, std::move(finish));
    }
    else
    {
        finish();
    }
}

void MissionWidget::ShowNoConnectionPopup(const std::string& bodyKey)
{
    if (PopupNoConnection* popup = PopupBase::ShowPopup<PopupNoConnection>(PopupNoConnection::PREFAB_NAME))
    {
        popup->Init(bodyKey);
    }
}

void MissionWidget::PressedSwapButton()
{
    if (m_leaving)
    {
        return;
    }
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->PlayOneShot(AUDIO_SFX_CONFIRM, Core::Audio::AudioManager::CHANNEL_SFX, 1.0f);
    }
    // Checked before the ads, so that a player without a network gets the popup's default text and
    // one without an available ad gets the NO_AD_TO_SHOW text. A missing ads manager counts as no
    // ad.
    if (Platform::App::Reachability() == Platform::NetworkReachability::NotReachable)
    {
        ShowNoConnectionPopup();
        return;
    }
    Core::Ads::AdsManager* ads = Core::Ads::AdsManager::Instance();
    if (ads == nullptr || !ads->CanShowUserRequestedAd(REWARD_FOR_SWAP_MISSION))
    {
        ShowNoConnectionPopup(NO_AD_TO_SHOW);
        return;
    }
    // The card can disappear while the video plays; the result then finds no widget and is
    // dropped.
    Platform::Ref<MissionWidget> self(this);
    ads->ShowUserRequestedAd(
        [self](Core::Ads::AdsManager::VideoResult result) {
            if (MissionWidget* widget = self.Get())
            {
                widget->SwapMissionVideoCallback(result);
            }
        },
        REWARD_FOR_SWAP_MISSION);
}

void MissionWidget::SwapMissionVideoCallback(Core::Ads::AdsManager::VideoResult result)
{
    // Any result but Finished leaves the mission as it is. m_leaving is tested again because the
    // outro may have begun after the button was pressed.
    if (result == Core::Ads::AdsManager::VideoResult::Finished && !m_leaving)
    {
        MissionEvents::SendSwapMissionRequestEvent(*this);
    }
}

void MissionWidget::SendMissionCompleteAnalytic()
{
    const Quest* quest = m_quest.get();
    Core::Analytics::Dispatcher::SendEvent(MISSION_COMPLETE_EVENT,
                                           {
                                               {"mission_id", JsonValue(quest != nullptr ? quest->Id() : NO_QUEST)},
                                               {"name", JsonValue(quest != nullptr ? quest->Name() : NO_QUEST)},
                                               {"amount", JsonValue(FirstRewardAmount(quest))},
                                               {"reward_type", JsonValue("coin")},
                                           });
}

// The template: a rounded card of the game's accent purple with the mission name, its
// progress, a coin with the reward and a swap button.
namespace
{

using Platform::RectTransform;
using Platform::SceneObject;

const glm::vec4 CARD{0.373f, 0.157f, 0.918f, 0.92f};
const glm::vec4 CARD_EDGE{1.0f, 1.0f, 1.0f, 0.18f};
const glm::vec4 INK{1.0f, 1.0f, 1.0f, 1.0f};
const glm::vec4 SOFT_INK{1.0f, 1.0f, 1.0f, 0.75f};
const glm::vec4 COIN{1.0f, 0.80f, 0.10f, 1.0f};
const glm::vec4 SWAP{1.0f, 0.357f, 0.0f, 1.0f};
const glm::vec4 DONE{0.18f, 0.76f, 0.37f, 0.95f};
constexpr glm::vec2 CARD_SIZE{470.0f, 150.0f};
constexpr float CARD_CORNER = 24.0f;
constexpr float INTRO_TIME = 0.35f;
constexpr float OUTRO_TIME = 0.25f;
constexpr float COMPLETE_TIME = 0.9f;

Platform::Text* Label(const std::string& name, SceneObject* parent, glm::vec2 position, glm::vec2 size, int fontSize,
                      const glm::vec4& colour, Platform::TextAnchor alignment, const std::string& text = {})
{
    Platform::Text* label = UIShapes::Label(name, parent, position, size, text, fontSize, colour);
    label->SetAlignment(alignment);
    return label;
}

std::shared_ptr<const Platform::AnimatorController> WidgetController()
{
    using Platform::CurveEase;
    // The static local is built on the first call and then shared by later cards; it is const, so
    // one card cannot change the animations of another.
    static std::shared_ptr<const Platform::AnimatorController> shared = [] {
        auto controller = std::make_shared<Platform::AnimatorController>();
        Platform::AnimationClip intro(INTRO_TIME);
        // The fade is complete at 0.6 * 0.35 = 0.21 seconds, while the scale runs on to 0.35, so
        // the card is fully opaque before it settles.
        intro.SetAlpha({{0.0f, 0.0f, CurveEase::EaseOut}, {0.6f * INTRO_TIME, 1.0f}});
        intro.SetScale({{0.0f, {0.7f, 0.7f, 1.0f}, CurveEase::BackOut}, {INTRO_TIME, {1.0f, 1.0f, 1.0f}}});
        controller->AddState(MissionWidget::ANIM_INTRO, std::move(intro));
        Platform::AnimationClip outro(OUTRO_TIME);
        outro.SetAlpha(Platform::AnimationCurve::Between(1.0f, 0.0f, OUTRO_TIME));
        outro.SetScale({{0.0f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseIn}, {OUTRO_TIME, {0.8f, 0.8f, 1.0f}}});
        controller->AddState(MissionWidget::ANIM_OUTRO, std::move(outro));
        Platform::AnimationClip complete(COMPLETE_TIME);
        // "Card" has to match the name of the panel made in BuildMissionWidget. The track starts
        // at CARD, the panel's own colour, so there is no jump at the start. At 0.3 * 0.9 = 0.27
        // seconds the colour reaches DONE and the scale peaks at 1.08; the colour then holds while
        // the card shrinks back.
        complete.SetColor({{0.0f, CARD}, {0.3f * COMPLETE_TIME, DONE}, {COMPLETE_TIME, DONE}}, "Card");
        complete.SetScale({{0.0f, {1.0f, 1.0f, 1.0f}, CurveEase::EaseOut},
                           {0.3f * COMPLETE_TIME, {1.08f, 1.08f, 1.0f}, CurveEase::EaseInOut},
                           {COMPLETE_TIME, {1.0f, 1.0f, 1.0f}}});
        controller->AddState(MissionWidget::ANIM_COMPLETE, std::move(complete));
        return controller;
    }();
    return shared;
}

void BuildMissionWidget(SceneObject& root)
{
    using Core::Localisation::TextManager;
    using Platform::TextAnchor;
    RectTransform::Ensure(root).SetSizeDelta(CARD_SIZE);
    root.AddComponent<Platform::CanvasGroup>();
    auto* widget = root.AddComponent<MissionWidget>();

    // The edge is 6 larger than the card both ways, 476 by 156, so 3 show on each side. The corner
    // radius grows by the same 3 to keep the rim even around the corners.
    UIShapes::Panel("Edge", &root, {0.0f, 0.0f}, CARD_SIZE + glm::vec2(6.0f), CARD_EDGE, CARD_CORNER + 3.0f);
    SceneObject* card = UIShapes::Panel("Card", &root, {0.0f, 0.0f}, CARD_SIZE, CARD, CARD_CORNER)->Object();

    Label("Title", card, {-55.0f, 48.0f}, {340.0f, 30.0f}, 20, SOFT_INK, TextAnchor::MiddleLeft,
          TextManager::Get("Missions.Title"));
    // Collects only the labels that Init rewrites for each quest; the title and the coin stay as
    // built.
    MissionWidget::Parts parts;
    parts.descText = Label("Name", card, {-55.0f, 8.0f}, {340.0f, 44.0f}, 26, INK, TextAnchor::MiddleLeft);
    parts.progressText = Label("Progress", card, {-55.0f, -38.0f}, {340.0f, 36.0f}, 24, INK, TextAnchor::MiddleLeft);

    Label("Coin", card, {160.0f, 44.0f}, {40.0f, 40.0f}, 30, COIN, TextAnchor::MiddleCenter, "\xE2\x97\x8F");
    parts.rewardText = Label("Reward", card, {210.0f, 44.0f}, {60.0f, 40.0f}, 26, INK, TextAnchor::MiddleLeft);

    Platform::Button* swap = UIShapes::TextButton("SwapButton", card, {170.0f, -30.0f}, {110.0f, 56.0f}, SWAP,
                                                  TextManager::Get("Missions.Swap"), 24);
    UIShapes::Bind(*swap, widget, &MissionWidget::PressedSwapButton);

    widget->SetParts(parts);
    // Added to the root, the object on which Init looks for its UIAnimator.
    UIAnimator::AddTo(root, WidgetController());
}

} // namespace

void MissionWidget::RegisterTemplate()
{
    // Has to run before the first CreateMissionWidget, which asks for the template under this same
    // name and otherwise logs an error and returns null.
    Platform::Templates::Register(MISSION_WIDGET_PREFAB, BuildMissionWidget);
}

} // namespace Quests
