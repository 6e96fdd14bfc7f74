#include "game/palette/UIColourController.h"

#include "game/palette/ZorblitPaletteManager.h"

void UIColourController::TryChangeColour()
{
    if (m_colourData.empty())
    {
        return;
    }
    glm::vec4 colour;
    if (!ZorblitPaletteManager::TryGetCurrentColour(m_colourData.front().m_location, colour))
    {
        return;
    }
    for (const Platform::Ref<UIGraphic>& image : m_images)
    {
        if (UIGraphic* graphic = image.Get())
        {
            graphic->SetColor(colour);
        }
    }
    for (const Platform::Ref<UIGraphic>& text : m_text)
    {
        if (UIGraphic* graphic = text.Get())
        {
            graphic->SetColor(colour);
        }
    }
}

namespace
{

std::vector<Platform::Ref<UIGraphic>> Refs(const std::vector<UIGraphic*>& graphics)
{
    return {graphics.begin(), graphics.end()};
}

std::vector<UIGraphic*> Live(const std::vector<Platform::Ref<UIGraphic>>& refs)
{
    std::vector<UIGraphic*> result;
    for (const Platform::Ref<UIGraphic>& ref : refs)
    {
        if (UIGraphic* graphic = ref.Get())
        {
            result.push_back(graphic);
        }
    }
    return result;
}

} // namespace

void UIColourController::SetImages(std::vector<UIGraphic*> images)
{
    m_images = Refs(images);
}

void UIColourController::SetTexts(std::vector<UIGraphic*> texts)
{
    m_text = Refs(texts);
}

std::vector<UIGraphic*> UIColourController::GetImages() const
{
    return Live(m_images);
}

std::vector<UIGraphic*> UIColourController::GetTexts() const
{
    return Live(m_text);
}
