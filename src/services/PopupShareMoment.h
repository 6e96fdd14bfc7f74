#pragma once

#include "core/BaseBehaviour.h"

#include "platform/Routine.h"

#include <memory>
#include <string>
#include <vector>

namespace Platform
{
class HorizontalLayoutGroup;
class RectTransform;
class ScrollView;
class Texture2D;
} // namespace Platform

class ShareCell;
class ShareMomentScrollView;

// The share card: a popup holding a carousel of cards, one per card template, that snaps card
// by card. Pressing a card (or the send button) centres it, renders its picture area off
// screen, hands the picture and the link to the device's share sheet, reports "moment_shared"
// and animates the popup out. Only the popup opened last is remembered; opening another closes
// it first. Nothing in the game opens it yet.
class PopupShareMoment : public Core::BaseBehaviour
{
public:
    static constexpr const char* PREFAB_NAME = "Prefabs/PopUps/PopUpShareMoment";
    static constexpr const char* SCORE_CELL_PREFAB = "Prefabs/ShareMoment/ShareCellScore";
    static constexpr const char* UNLOCK_CELL_PREFAB = "Prefabs/ShareMoment/ShareCellUnlock";
    static constexpr float DELAY_BEFORE_SENDING_SHARE_MOMENT = 1.0f;
    static constexpr float SCROLL_MOVEMENT_DURATION = 0.2f;
    static constexpr float SCROLL_DRAG_THRESHOLD = 80.0f;
    static constexpr const char* ANIM_OUTRO = "Outro";
    static constexpr const char* BUTTON_PRESSED_AUDIO = "BUTTON_POSITIVE";
    static constexpr const char* MENU_CANCEL = "MENU_CANCEL";
    static constexpr const char* SHARE_EVENT = "moment_shared";

    // Template content.
    struct Parts
    {
        Platform::ScrollView* scrollRect = nullptr;
        // Card templates by path, in carousel order (at least one).
        std::vector<std::string> shareCellPrefabs;
        Platform::RectTransform* scrollViewContent = nullptr;
        Platform::HorizontalLayoutGroup* scrollViewLayoutGroup = nullptr;
        Platform::RectTransform* viewPort = nullptr;
        ShareMomentScrollView* scrollViewMessageHandler = nullptr;
        std::string renderTextureRig;
    };
    void SetParts(const Parts& parts);

    // The pictures and names the cards show; set them before opening.
    static void SetScreenShot(std::shared_ptr<Platform::Texture2D> image);
    static void SetCharacterImageAndName(std::shared_ptr<Platform::Texture2D> image, const std::string& name);
    static void SetUnlockedCharacterImageAndName(std::shared_ptr<Platform::Texture2D> image, const std::string& name);

    // Closes the popup open so far, creates a new one on top of the screen manager's canvas and
    // sets it up; null (logged) without a canvas or a template.
    static PopupShareMoment* ShowPopup(int score, const std::string& shareLink);
    // Destroys the remembered popup, if any, and forgets it.
    static void HidePopup();
    static PopupShareMoment* OpenPopup();

    void Initialize(int score, const std::string& shareLink);
    void PressedCell(int index);
    void OnPressedSendButton() { PressedCell(m_currentCell); }
    void PressedOutSide();
    void EndDrag();
    // Move to m_currentCell, animated or at once (the argument is not used).
    void MoveToCell(int cellNum);
    void SnapToCell(int cellNum);
    // The content offset that centres card n (clamped to the cards): 0 for the first, else
    // the widths and spacings of the cards before it.
    float CentreOfShareCell(int n) const;
    void PositionScrollX(float x);
    void Share();
    // Plays "Outro" and hides the popup at its end; without an animator hides it at once.
    void AnimateOut();

    int CurrentCell() const { return m_currentCell; }
    bool IsMoving() const { return m_isMoving; }
    int Score() const { return m_score; }
    const std::string& ShareLink() const { return m_shareLink; }
    std::vector<ShareCell*> Cells() const;
    const std::shared_ptr<Platform::Texture2D>& TextureToPost() const { return m_textureToPost; }
    float ContentX() const;

    void OnFrame() override;
    void OnDestroy() override;

    // The popup, its two card templates and the render rig's.
    static void RegisterTemplates();

private:
    Platform::Routine ShareAfterDelay(int index);
    Platform::Routine RenderAndShare(int index);
    void MoveUpdate();

    Platform::Ref<Platform::ScrollView> m_scrollRect;
    std::vector<std::string> m_shareCellPrefabs;
    Platform::Ref<Platform::RectTransform> m_scrollViewContent;
    Platform::Ref<Platform::HorizontalLayoutGroup> m_scrollViewLayoutGroup;
    Platform::Ref<Platform::RectTransform> m_viewPort;
    Platform::Ref<ShareMomentScrollView> m_scrollViewMessageHandler;
    std::string m_renderTextureRig;

    std::shared_ptr<Platform::Texture2D> m_textureToPost;
    int m_score = 0;
    std::string m_shareLink;
    std::vector<Platform::Ref<ShareCell>> m_shareCells;
    int m_currentCell = 0;
    float m_movementStartX = 0.0f;
    float m_movementDeltaX = 0.0f;
    float m_movementDuration = 0.0f;
    float m_movementTime = 0.0f;
    bool m_isMoving = false;
};
