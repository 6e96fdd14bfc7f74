/*
 * Draws a sprite, or a plain quad when there is none, cut down to the fill amount. PopulateMesh
 * works in order: leave if the sprite failed to load, turn the sprite's rectangle into uv, trim
 * position and uv for a filled image, then add one quad.
 */
#include "platform/ui/Image.h"

#include "platform/Texture.h"

#include <algorithm>

namespace Platform
{

void Image::SetSprite(std::shared_ptr<Sprite> sprite)
{
    m_sprite = std::move(sprite);
    m_spriteMissing = false;
    SetMaterialDirty();
}

bool Image::LoadSprite(const std::string& assetPath)
{
    std::shared_ptr<Sprite> sprite = Sprite::Load(assetPath);
    SetSprite(sprite);
    // Set after SetSprite, which clears the flag; the other order would draw a failed load as a
    // plain rectangle.
    m_spriteMissing = sprite == nullptr;
    return sprite != nullptr;
}

void Image::SetFillAmount(float amount)
{
    m_fillAmount = std::clamp(FiniteOr(amount), 0.0f, 1.0f);
    SetVerticesDirty();
}

void Image::PopulateMesh(UIMesh& mesh, const UIRect& rect) const
{
    if (m_spriteMissing)
    {
        return;
    }
    glm::vec2 min = rect.Min();
    glm::vec2 max = rect.Max();
    glm::vec2 uvMin(-1.0f);
    glm::vec2 uvMax(-1.0f);
    const bool textured = m_sprite && m_sprite->texture;
    if (textured)
    {
        const glm::vec2 size(static_cast<float>(m_sprite->texture->Width()), static_cast<float>(m_sprite->texture->Height()));
        uvMin = m_sprite->rect.Min() / size;
        uvMax = m_sprite->rect.Max() / size;
    }
    if (m_type == Type::Filled)
    {
        if (m_fillAmount <= 0.0f)
        {
            return;
        }
        const int axis = m_fillMethod == FillMethod::Horizontal ? 0 : 1;
        if (m_fillOrigin == 0)
        {
            // Position and uv are cut by the same fraction, so the sprite is cropped rather than
            // squeezed. From 0 to 200 at 0.25, this origin keeps 0 to 50 and the other keeps 150
            // to 200.
            max[axis] = min[axis] + (max[axis] - min[axis]) * m_fillAmount;
            if (textured)
            {
                uvMax[axis] = uvMin[axis] + (uvMax[axis] - uvMin[axis]) * m_fillAmount;
            }
        }
        else
        {
            min[axis] = max[axis] - (max[axis] - min[axis]) * m_fillAmount;
            if (textured)
            {
                uvMin[axis] = uvMax[axis] - (uvMax[axis] - uvMin[axis]) * m_fillAmount;
            }
        }
    }
    UIMesh::Run& run = mesh.Begin(textured ? UIDrawList::Kind::Image : UIDrawList::Kind::Rect,
                                  textured ? m_sprite->texture : nullptr);
    UIMesh::AddQuad(run.vertices, min, max, uvMin, uvMax, DrawnColor());
}

} // namespace Platform
