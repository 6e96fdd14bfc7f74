#pragma once

#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

#include <memory>
#include <string>

namespace Platform
{

// A graphic showing a sprite stretched over its rectangle, tinted by its colour; without a
// sprite it is a plain rectangle of its colour.
//
// A filled image shows only FillAmount of itself, cut along the fill method's axis from the
// fill origin (0: left or bottom, 1: right or top). Fill amounts are kept within [0, 1]: values
// outside show the image empty or full, NaN empty.
//
// A sprite that could not be loaded leaves the image empty (nothing drawn) while its rectangle,
// and so the layout and its hits, stay as they were.
class Image : public Graphic
{
public:
    enum class Type
    {
        Simple,
        Filled,
    };
    enum class FillMethod
    {
        Horizontal,
        Vertical,
    };

    Image() = default;
    explicit Image(const glm::vec4& color) : Graphic(color) {}

    const std::shared_ptr<Sprite>& GetSprite() const { return m_sprite; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    // Loads the packaged sprite at that asset path; false (image empty, logged) when it fails.
    bool LoadSprite(const std::string& assetPath);
    // Whether the last sprite asked for could not be had.
    bool IsSpriteMissing() const { return m_spriteMissing; }

    Type GetType() const { return m_type; }
    void SetType(Type type) { m_type = type; }
    FillMethod GetFillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod method) { m_fillMethod = method; }
    int FillOrigin() const { return m_fillOrigin; }
    void SetFillOrigin(int origin) { m_fillOrigin = origin != 0 ? 1 : 0; }
    float FillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount);

    void PopulateMesh(UIMesh& mesh, const UIRect& rect) const override;
    std::shared_ptr<Component> Clone() const override { return CloneOf(*this); }

private:
    std::shared_ptr<Sprite> m_sprite;
    bool m_spriteMissing = false;
    Type m_type = Type::Simple;
    FillMethod m_fillMethod = FillMethod::Horizontal;
    int m_fillOrigin = 0;
    float m_fillAmount = 1.0f;
};

} // namespace Platform
