#pragma once

#include "core/BaseBehaviour.h"

#include <memory>
#include <string>

namespace Platform
{
class Image;
class RectTransform;
class Text;
class Texture2D;
} // namespace Platform

class PopupShareMoment;

// One card of the share carousel: its pictures, names and score, and the part of it that
// becomes the shared picture. The views are template content; any of them may be absent.
class ShareCell : public Core::BaseBehaviour
{
public:
    struct Views
    {
        Platform::Image* screenshot = nullptr;
        Platform::Image* character = nullptr;
        Platform::Image* unlockedCharacter = nullptr;
        Platform::Text* name = nullptr;
        Platform::Text* unlockedName = nullptr;
        Platform::Text* score = nullptr;
        Platform::RectTransform* cellToGrabAndSend = nullptr;
    };
    void SetViews(const Views& views);

    // Remembers the popup and the index; shows each picture and name whose view and value both
    // exist, and the score in decimal. The link is not used by the card.
    void Init(PopupShareMoment* popup, int index, const std::shared_ptr<Platform::Texture2D>& screenShot,
              const std::shared_ptr<Platform::Texture2D>& characterImage,
              const std::shared_ptr<Platform::Texture2D>& unlockedCharacterImage, const std::string& characterName,
              const std::string& unlockedCharacterName, int score, const std::string& shareLink);
    // The card's press: shares it.
    void PressedShare();
    Platform::RectTransform* PartOfCellToBeRendered() const;
    int Index() const { return m_index; }

private:
    Platform::Ref<Platform::Image> m_screenshotRawImage;
    Platform::Ref<Platform::Image> m_characterRawImage;
    Platform::Ref<Platform::Image> m_unlockedCharacterRawImage;
    Platform::Ref<Platform::Text> m_nameText;
    Platform::Ref<Platform::Text> m_unlockedNameText;
    Platform::Ref<Platform::Text> m_scoreText;
    Platform::Ref<Platform::RectTransform> m_cellToGrabAndSend;
    Platform::Ref<PopupShareMoment> m_popup;
    int m_index = 0;
};
