#pragma once

#include "game/palette/ColourController.h"
#include "game/palette/UIGraphic.h"

#include "platform/Component.h"

#include <vector>

// Tints UI images and texts in the colour of the first colour entry's location (the other entries
// are not read); with no entry it does nothing.
class UIColourController : public ColourController
{
public:
    void TryChangeColour() override;

    // Designer values.
    void SetImages(std::vector<UIGraphic*> images);
    void SetTexts(std::vector<UIGraphic*> texts);
    std::vector<UIGraphic*> GetImages() const;
    std::vector<UIGraphic*> GetTexts() const;

private:
    std::vector<Platform::Ref<UIGraphic>> m_images;
    std::vector<Platform::Ref<UIGraphic>> m_text;
};
