#pragma once

#include "core/tween/GraphicUtils.h"

#include <algorithm>
#include <glm/glm.hpp>

namespace Core::Utils
{

class TextExtensions
{
public:
    // Sets the alpha of a text's colour, capped at 1 (values below 0 are kept); red, green and
    // blue stay.
    template <Core::ColoredComponent T>
    static void SetTextAlpha(T* txt, float alpha)
    {
        if (txt == nullptr)
        {
            return;
        }
        glm::vec4 color = txt->Color();
        color.a = std::min(alpha, 1.0f);
        txt->SetColor(color);
    }
};

} // namespace Core::Utils
