/*
 * Runs a card carousel popup from opening to sharing. The static setters fill a shared state that
 * outlives any single popup; ShowPopup creates the popup and Initialize builds its cards from that
 * state, so the pictures must be set earlier. EndDrag picks a card and MoveToCell starts a slide
 * that OnFrame advances. PressedCell starts a chain of routines: wait, render the card, Share,
 * then AnimateOut. Positions are x offsets of the scroll content, which grow more negative towards
 * later cards.
 */
#include "services/PopupShareMoment.h"

#include "services/AudioManager.h"
#include "services/RenderTextureRig.h"
#include "services/ShareCell.h"
#include "services/ShareMomentScrollView.h"

#include "ads/Dispatcher.h"
#include "core/BuildConfig.h"
#include "core/native/NativeShare.h"
#include "ui/ScreenManager.h"
#include "ui/UIAnimator.h"

#include "platform/Log.h"
#include "platform/SceneObject.h"
#include "platform/Templates.h"
#include "platform/Texture.h"
#include "platform/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayoutGroup.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>

namespace
{

// The textures are held by shared pointers, so they stay alive between popups until a setter
// replaces them. The remembered popup is a Ref, and its users check for null because the popup may
// be gone.
struct SharedState
{
    Platform::Ref<PopupShareMoment> openPopup;
    std::shared_ptr<Platform::Texture2D> inGameScreenShot;
    std::shared_ptr<Platform::Texture2D> characterImage;
    std::string characterName;
    std::shared_ptr<Platform::Texture2D> unlockedCharacterImage;
    std::string unlockedCharacterName;
};

SharedState& Shared()
{
    static SharedState state;
    return state;
}

void PlaySound(const char* clip)
{
    if (Core::Audio::AudioManager* audio = Core::Audio::AudioManager::Instance())
    {
        audio->PlayOneShot(clip, Core::Audio::AudioManager::CHANNEL_SFX, 1.0f);
    }
}

// Where the card's centre lies along the content, from the content's pivot.
float CardCentreX(const Platform::RectTransform& card)
{
    // The rectangle is relative to the card's own pivot, so its left edge is added before half the
    // width. A card at local x 300 with rect.x -50 and width 100 has its centre at 300 - 50 + 50 =
    // 300.
    const Platform::UIRect rect = card.Rect();
    return card.Object()->GetTransform().LocalPosition().x + rect.x + 0.5f * rect.width;
}

float Width(const Platform::RectTransform* rect)
{
    return rect != nullptr ? rect->Rect().width : 0.0f;
}

} // namespace

void PopupShareMoment::SetParts(const Parts& parts)
{
    m_scrollRect = parts.scrollRect;
    m_shareCellPrefabs = parts.shareCellPrefabs;
    m_scrollViewContent = parts.scrollViewContent;
    m_scrollViewLayoutGroup = parts.scrollViewLayoutGroup;
    m_viewPort = parts.viewPort;
    m_scrollViewMessageHandler = parts.scrollViewMessageHandler;
    m_renderTextureRig = parts.renderTextureRig;
}

void PopupShareMoment::SetScreenShot(std::shared_ptr<Platform::Texture2D> image)
{
    Shared().inGameScreenShot = std::move(image);
}

void PopupShareMoment::SetCharacterImageAndName(std::shared_ptr<Platform::Texture2D> image, const std::string& name)
{
    Shared().characterImage = std::move(image);
    Shared().characterName = name;
}

void PopupShareMoment::SetUnlockedCharacterImageAndName(std::shared_ptr<Platform::Texture2D> image, const std::string& name)
{
    Shared().unlockedCharacterImage = std::move(image);
    Shared().unlockedCharacterName = name;
}

PopupShareMoment* PopupShareMoment::ShowPopup(int score, const std::string& shareLink)
{
    // One popup at a time: one opened before would otherwise stay on screen for good.
    HidePopup();
    ScreenManager* screens = ScreenManager::Instance();
    Platform::SceneObject* canvas = screens != nullptr ? screens->GetCanvas() : nullptr;
    if (canvas == nullptr)
    {
        Platform::Log::Error("The share popup needs the screen manager's canvas");
        return nullptr;
    }
    Platform::SceneObject* object = Platform::Templates::Instantiate(PREFAB_NAME, canvas);
    PopupShareMoment* popup = object != nullptr ? object->GetComponent<PopupShareMoment>() : nullptr;
    if (popup == nullptr)
    {
        // An instance without the component is destroyed here, since no popup would be there to
        // remove it from the canvas later.
        if (object != nullptr)
        {
            Platform::SceneObject::Destroy(object);
        }
        Platform::Log::Error(std::string("The share popup template ") + PREFAB_NAME + " holds no share popup");
        return nullptr;
    }
    object->SetAsLastSibling();
    // Remembered before it is set up, so OpenPopup already finds the popup while Initialize runs.
    Shared().openPopup = popup;
    popup->Initialize(score, shareLink);
    return popup;
}

void PopupShareMoment::HidePopup()
{
    PopupShareMoment* popup = Shared().openPopup.Get();
    // Forgotten before it is destroyed, so OpenPopup no longer returns a popup that is on its way
    // out.
    Shared().openPopup.Reset();
    if (popup != nullptr && popup->Object() != nullptr)
    {
        Platform::SceneObject::Destroy(popup->Object());
    }
}

PopupShareMoment* PopupShareMoment::OpenPopup()
{
    return Shared().openPopup.Get();
}

std::vector<ShareCell*> PopupShareMoment::Cells() const
{
    std::vector<ShareCell*> cells;
    for (const auto& cell : m_shareCells)
    {
        cells.push_back(cell.Get());
    }
    return cells;
}

void PopupShareMoment::Initialize(int score, const std::string& shareLink)
{
    m_score = score;
    m_shareLink = shareLink;
    m_shareCells.clear();
    Platform::RectTransform* content = m_scrollViewContent.Get();
    const SharedState& shared = Shared();
    for (const std::string& path : m_shareCellPrefabs)
    {
        Platform::SceneObject* made = Platform::Templates::Instantiate(path, content != nullptr ? content->Object() : nullptr);
        ShareCell* cell = made != nullptr ? made->GetComponentInChildren<ShareCell>(true) : nullptr;
        if (cell == nullptr)
        {
            Platform::Log::Error("The share card template " + path + " holds no card");
            if (made != nullptr)
            {
                Platform::SceneObject::Destroy(made);
            }
            continue;
        }
        // The index is the number of cards made so far, not the position in the template list. If
        // the second of three templates fails, the third becomes card 1, which keeps the index
        // valid for PressedCell.
        cell->Init(this, static_cast<int>(m_shareCells.size()), shared.inGameScreenShot, shared.characterImage,
                   shared.unlockedCharacterImage, shared.characterName, shared.unlockedCharacterName, score, shareLink);
        m_shareCells.emplace_back(cell);
    }
    if (Platform::HorizontalLayoutGroup* group = m_scrollViewLayoutGroup.Get(); group != nullptr && !m_shareCells.empty())
    {
        const float viewport = Width(m_viewPort.Get());
        Platform::LayoutPadding padding = group->Padding();
        // Half the free width on each side lets the outer cards reach the middle. With a viewport
        // of 720 and cards of 500 the margin is (720 - 500) / 2 = 110, so card 0 is centred at
        // content offset 0.
        padding.left = (viewport - Width(m_shareCells.front()->GetComponent<Platform::RectTransform>())) / 2.0f;
        padding.right = (viewport - Width(m_shareCells.back()->GetComponent<Platform::RectTransform>())) / 2.0f;
        group->SetPadding(padding);
        if (content != nullptr)
        {
            // The content spans every card with its margins, so the scroll view can reach each.
            content->SetSizeDelta({group->PreferredSize().x, content->SizeDelta().y});
            group->Arrange();
        }
    }
    m_isMoving = false;
    m_currentCell = 0;
    PositionScrollX(0.0f);
    if (ShareMomentScrollView* handler = m_scrollViewMessageHandler.Get())
    {
        // The handler keeps a Ref instead of a plain pointer, so a drag reported after the popup
        // is gone is ignored.
        Platform::Ref<PopupShareMoment> self(this);
        handler->Init([self] {
            if (PopupShareMoment* popup = self.Get())
            {
                popup->EndDrag();
            }
        });
    }
}

float PopupShareMoment::CentreOfShareCell(int n) const
{
    // An empty list has to be handled before the clamp, whose upper bound would otherwise be -1,
    // below its lower bound 0.
    if (m_shareCells.empty())
    {
        return 0.0f;
    }
    n = std::clamp(n, 0, static_cast<int>(m_shareCells.size()) - 1);
    const float spacing = m_scrollViewLayoutGroup ? m_scrollViewLayoutGroup->Spacing() : 0.0f;
    float offset = 0.0f;
    // Sums the cards before n: with widths of 500 and a spacing of 40, card 1 gives 540 and card 2
    // gives 1080. Callers negate the result to get the content position.
    for (int i = 0; i < n; ++i)
    {
        ShareCell* cell = m_shareCells[static_cast<size_t>(i)].Get();
        offset += Width(cell != nullptr ? cell->GetComponent<Platform::RectTransform>() : nullptr) + spacing;
    }
    return offset;
}

float PopupShareMoment::ContentX() const
{
    const Platform::RectTransform* content = m_scrollViewContent.Get();
    return content != nullptr ? content->AnchoredPosition().x : 0.0f;
}

void PopupShareMoment::PositionScrollX(float x)
{
    if (Platform::RectTransform* content = m_scrollViewContent.Get())
    {
        content->SetAnchoredPosition({x, content->AnchoredPosition().y});
    }
}

// Chooses the card after a drag, at most one step from the current one however far the content
// went. With card 1 at 540, a content x of -600 is 60 off, under the threshold of 80, and slides
// back; -640 goes on to card 2 and -440 back to card 0. Past either end the method returns without
// starting a slide.
void PopupShareMoment::EndDrag()
{
    const float a = CentreOfShareCell(m_currentCell);
    const float b = ContentX();
    const int last = static_cast<int>(m_shareCells.size()) - 1;
    if (std::abs(a + b) < SCROLL_DRAG_THRESHOLD)
    {
        MoveToCell(m_currentCell);
    }
    else if (b < -a)
    {
        if (m_currentCell >= last)
        {
            return;
        }
        ++m_currentCell;
        MoveToCell(m_currentCell);
    }
    else if (b > -a)
    {
        if (m_currentCell <= 0)
        {
            return;
        }
        --m_currentCell;
        MoveToCell(m_currentCell);
    }
}

void PopupShareMoment::MoveToCell(int cellNum)
{
    (void)cellNum;
    // The slide is kept as start and distance, so it can begin from wherever the content is now.
    // From -600 to card 1 at -540 the distance is -540 + 600 = 60. Callers must update
    // m_currentCell first, as the target is taken from it.
    m_movementStartX = ContentX();
    m_movementDeltaX = -CentreOfShareCell(m_currentCell) - m_movementStartX;
    m_movementDuration = SCROLL_MOVEMENT_DURATION;
    m_movementTime = 0.0f;
    m_isMoving = true;
    if (Platform::ScrollView* scroll = m_scrollRect.Get())
    {
        // Leftover scroll speed is cleared so that it does not pull against the slide.
        scroll->SetVelocity(glm::vec2(0.0f));
    }
}

void PopupShareMoment::SnapToCell(int cellNum)
{
    (void)cellNum;
    m_isMoving = false;
    PositionScrollX(-CentreOfShareCell(m_currentCell));
    if (Platform::ScrollView* scroll = m_scrollRect.Get())
    {
        scroll->SetVelocity(glm::vec2(0.0f));
    }
}

void PopupShareMoment::OnFrame()
{
    MoveUpdate();
}

void PopupShareMoment::MoveUpdate()
{
    if (!m_isMoving)
    {
        return;
    }
    m_movementTime += Platform::Time::DeltaTime();
    // A duration of zero counts as finished, which avoids dividing by zero.
    const float u = m_movementDuration > 0.0f ? m_movementTime / m_movementDuration : 1.0f;
    if (u < 1.0f)
    {
        // The factor u * (2 - u) starts fast and slows towards the end. Halfway in time, u = 0.5
        // gives 0.75, so a slide from -600 over 60 stands at -555.
        PositionScrollX(m_movementStartX + m_movementDeltaX * u * (2.0f - u));
        return;
    }
    // The last step usually overshoots u = 1, so the exact target is written instead of the
    // curve's value.
    PositionScrollX(m_movementStartX + m_movementDeltaX);
    m_isMoving = false;
    if (Platform::ScrollView* scroll = m_scrollRect.Get())
    {
        scroll->SetVelocity(glm::vec2(0.0f));
    }
}

void PopupShareMoment::PressedCell(int index)
{
    // Rejects a bad index as well as a card that no longer exists; nothing is played or started
    // for it.
    if (index < 0 || index >= static_cast<int>(m_shareCells.size()) || m_shareCells[static_cast<size_t>(index)].Get() == nullptr)
    {
        return;
    }
    PlaySound(BUTTON_PRESSED_AUDIO);
    if (Platform::ScrollView* scroll = m_scrollRect.Get())
    {
        // Scrolling is switched off so that a drag cannot move the chosen card during the delay
        // and the rendering.
        scroll->SetEnabled(false);
    }
    // A slide still running would overwrite the position set below on the next frame.
    m_isMoving = false;
    const Platform::RectTransform* card = m_shareCells[static_cast<size_t>(index)]->GetComponent<Platform::RectTransform>();
    if (card != nullptr)
    {
        // Puts the card's centre in the middle of the viewport. With a viewport of 720 and a card
        // centre at 900 the content goes to 360 - 900 = -540, directly and without a slide.
        PositionScrollX(Width(m_viewPort.Get()) / 2.0f - CardCentreX(*card));
    }
    StartRoutine(ShareAfterDelay(index), "ShareAfterDelay");
}

Platform::Routine PopupShareMoment::ShareAfterDelay(int index)
{
    co_await Platform::WaitForSeconds{DELAY_BEFORE_SENDING_SHARE_MOMENT};
    Platform::Routine render = RenderAndShare(index);
    // Waits for the whole render routine. It also returns here when rendering failed, so the popup
    // animates out in either case.
    co_await std::move(render);
    AnimateOut();
}

Platform::Routine PopupShareMoment::RenderAndShare(int index)
{
    co_await Platform::EndOfFrame{};
    // The card is looked up again because it may have gone during the delay. Each missing piece
    // from here on leads to a null rig and thus to the single error branch below.
    ShareCell* cell = index < static_cast<int>(m_shareCells.size()) ? m_shareCells[static_cast<size_t>(index)].Get() : nullptr;
    Platform::RectTransform* area = cell != nullptr ? cell->PartOfCellToBeRendered() : nullptr;
    Platform::SceneObject* rigObject = area != nullptr ? Platform::Templates::Instantiate(m_renderTextureRig) : nullptr;
    RenderTextureRig* rig = rigObject != nullptr ? rigObject->GetComponent<RenderTextureRig>() : nullptr;
    if (rig == nullptr ||
        !rig->Init(*area->Object(), static_cast<int>(area->Rect().width), static_cast<int>(area->Rect().height)))
    {
        Platform::Log::Error("The share card could not be rendered");
        if (rigObject != nullptr)
        {
            Platform::SceneObject::Destroy(rigObject);
        }
        co_return;
    }
    // The rig can be destroyed while the routine waits for the end of the frame. The weak pointer,
    // taken before the wait, tells that afterwards, before the plain pointers are used again.
    std::weak_ptr<Platform::SceneObject> rigAlive = rigObject->weak_from_this();
    co_await Platform::EndOfFrame{};
    auto stillThere = rigAlive.lock();
    if (stillThere == nullptr || stillThere->IsDestroyed())
    {
        co_return;
    }
    // Share reads the picture from this member, so it has to be set first. The rig is destroyed
    // only after sharing has been called.
    m_textureToPost = rig->Render();
    Share();
    Platform::SceneObject::Destroy(rigObject);
}

void PopupShareMoment::Share()
{
    // A link given at opening wins; the build's own link stands in when none was given.
    const std::string link = m_shareLink.empty() ? std::string(Core::BuildConfig::NATIVE_SHARE_LINK) : m_shareLink;
    if (m_textureToPost != nullptr)
    {
        Core::Native::NativeShare::PostImage(link, *m_textureToPost);
    }
    else
    {
        Platform::Log::Error("The share card has no picture to share");
    }
    Core::Analytics::Dispatcher::SendEvent(SHARE_EVENT, "score", JsonValue(m_score));
}

void PopupShareMoment::AnimateOut()
{
    UIAnimator* animator = GetComponent<UIAnimator>();
    if (animator == nullptr)
    {
        // Without an outro the popup goes at once; it would otherwise stay on screen for good.
        if (Shared().openPopup.Get() == this)
        {
            HidePopup();
        }
        else
        {
            Platform::SceneObject::Destroy(Object());
        }
        return;
    }
    // The popup may be destroyed during the outro, so the end handler looks it up through a Ref
    // and does nothing if it is gone.
    Platform::Ref<PopupShareMoment> self(this);
    animator->PlayAnimation(ANIM_OUTRO, [self] {
        PopupShareMoment* popup = self.Get();
        if (popup != nullptr && Shared().openPopup.Get() == popup)
        {
            HidePopup();
        }
        else if (popup != nullptr)
        {
            Platform::SceneObject::Destroy(popup->Object());
        }
    });
}

void PopupShareMoment::PressedOutSide()
{
    // Goes at once, without the outro; OnDestroy then clears the remembered popup.
    Platform::SceneObject::Destroy(Object());
}

void PopupShareMoment::OnDestroy()
{
    BaseBehaviour::OnDestroy();
    // A different popup that is remembered by now must stay remembered, so the reference is
    // cleared only if it is this one or already empty.
    if (Shared().openPopup.Get() == this || !Shared().openPopup)
    {
        Shared().openPopup.Reset();
    }
    PlaySound(MENU_CANCEL);
}
