#pragma once

#include "game/palette/ColourController.h"

#include "platform/Component.h"
#include "platform/ui/Graphic.h"

#include <vector>

// Tints UI images and texts in the colour of the first colour entry's location (the other entries
// are not read); with no entry it does nothing.
class UIColourController : public ColourController
{
public:
    void TryChangeColour() override;

    // Designer values.
    void SetImages(std::vector<Platform::Graphic*> images);
    void SetTexts(std::vector<Platform::Graphic*> texts);
    std::vector<Platform::Graphic*> GetImages() const;
    std::vector<Platform::Graphic*> GetTexts() const;

private:
    std::vector<Platform::Ref<Platform::Graphic>> m_images;
    std::vector<Platform::Ref<Platform::Graphic>> m_text;
};
