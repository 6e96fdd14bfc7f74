/*
 * Replaces the mesh painting of the base class with tinting of UI graphics, while start, repaint
 * and destruction stay inherited. One colour is looked up per repaint and given to the images and
 * then the texts. Both lists hold references, which the setters build from raw pointers and the
 * getters turn back.
 */
#include "game/palette/UIColourController.h"

#include "game/palette/ZorblitPaletteManager.h"

void UIColourController::TryChangeColour()
{
    if (m_colourData.empty())
    {
        return;
    }
    glm::vec4 colour;
    // Looked up before any graphic is touched, so a failure leaves them all as they were.
    if (!ZorblitPaletteManager::TryGetCurrentColour(m_colourData.front().m_location, colour))
    {
        return;
    }
    for (const Platform::Ref<Platform::Graphic>& image : m_images)
    {
        if (Platform::Graphic* graphic = image.Get())
        {
            graphic->SetColor(colour);
        }
    }
    for (const Platform::Ref<Platform::Graphic>& text : m_text)
    {
        if (Platform::Graphic* graphic = text.Get())
        {
            graphic->SetColor(colour);
        }
    }
}

namespace
{

std::vector<Platform::Ref<Platform::Graphic>> Refs(const std::vector<Platform::Graphic*>& graphics)
{
    return {graphics.begin(), graphics.end()};
}

std::vector<Platform::Graphic*> Live(const std::vector<Platform::Ref<Platform::Graphic>>& refs)
{
    // Empty references are dropped, so the result can be shorter than the list and positions can
    // shift: (a, empty, c) comes back as (a, c).
    std::vector<Platform::Graphic*> result;
    for (const Platform::Ref<Platform::Graphic>& ref : refs)
    {
        if (Platform::Graphic* graphic = ref.Get())
        {
            result.push_back(graphic);
        }
    }
    return result;
}

} // namespace

void UIColourController::SetImages(std::vector<Platform::Graphic*> images)
{
    m_images = Refs(images);
}

void UIColourController::SetTexts(std::vector<Platform::Graphic*> texts)
{
    m_text = Refs(texts);
}

std::vector<Platform::Graphic*> UIColourController::GetImages() const
{
    return Live(m_images);
}

std::vector<Platform::Graphic*> UIColourController::GetTexts() const
{
    return Live(m_text);
}
