/*
 * Fills one share card with the values its popup hands over and reports a press back to that popup
 * with the card's index. SetViews has to run before Init, because Init writes only into views the
 * card already holds. PressedShare in turn relies on the popup and index that Init stored. Each
 * view and the popup is fetched at the moment of use, and a missing one simply skips that step.
 */
#include "services/ShareCell.h"

#include "services/PopupShareMoment.h"

#include "platform/Texture.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Sprite.h"
#include "platform/ui/Text.h"

namespace
{

// A null picture leaves the view's present sprite in place, so the template's look stays when
// there is nothing to show.
void Show(Platform::Image* view, const std::shared_ptr<Platform::Texture2D>& picture)
{
    if (view != nullptr && picture != nullptr)
    {
        view->SetSprite(Platform::Sprite::FromTexture(picture));
    }
}

// An empty text likewise keeps what the view already shows.
void Show(Platform::Text* view, const std::string& text)
{
    if (view != nullptr && !text.empty())
    {
        view->SetText(text);
    }
}

} // namespace

void ShareCell::SetViews(const Views& views)
{
    m_screenshotRawImage = views.screenshot;
    m_characterRawImage = views.character;
    m_unlockedCharacterRawImage = views.unlockedCharacter;
    m_nameText = views.name;
    m_unlockedNameText = views.unlockedName;
    m_scoreText = views.score;
    m_cellToGrabAndSend = views.cellToGrabAndSend;
}

void ShareCell::Init(PopupShareMoment* popup, int index, const std::shared_ptr<Platform::Texture2D>& screenShot,
                     const std::shared_ptr<Platform::Texture2D>& characterImage,
                     const std::shared_ptr<Platform::Texture2D>& unlockedCharacterImage, const std::string& characterName,
                     const std::string& unlockedCharacterName, int score, const std::string& shareLink)
{
    (void)shareLink;
    m_popup = popup;
    m_index = index;
    Show(m_screenshotRawImage.Get(), screenShot);
    Show(m_characterRawImage.Get(), characterImage);
    Show(m_unlockedCharacterRawImage.Get(), unlockedCharacterImage);
    Show(m_nameText.Get(), characterName);
    Show(m_unlockedNameText.Get(), unlockedCharacterName);
    // A score has no absent value, so 0 is written as "0".
    if (Platform::Text* scoreText = m_scoreText.Get())
    {
        scoreText->SetText(std::to_string(score));
    }
}

void ShareCell::PressedShare()
{
    if (PopupShareMoment* popup = m_popup.Get())
    {
        popup->PressedCell(m_index);
    }
}

Platform::RectTransform* ShareCell::PartOfCellToBeRendered() const
{
    return m_cellToGrabAndSend.Get();
}
