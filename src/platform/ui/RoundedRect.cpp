/*
 * Builds the triangles of a rectangle with rounded corners. An empty rectangle adds nothing and a
 * radius of 0 gives a plain quad; otherwise four arcs form one closed outline, joined to the
 * centre by a triangle per outline edge.
 */
#include "platform/ui/RoundedRect.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Platform
{

void RoundedRect::SetCornerRadius(float radius)
{
    m_radius = radius > 0.0f ? radius : 0.0f;
    SetVerticesDirty();
}

void RoundedRect::PopulateMesh(UIMesh& mesh, const UIRect& rect) const
{
    if (rect.IsEmpty())
    {
        return;
    }
    // A 200 by 40 rectangle with radius 30 is drawn with radius 20.
    const float radius = std::min({m_radius, 0.5f * rect.width, 0.5f * rect.height});
    UIMesh::Run& run = mesh.Begin(UIDrawList::Kind::Rect);
    const glm::vec4 color = DrawnColor();
    // The constructor stores its radius unchecked, so negative and NaN values can get here; this
    // form of the test sends both to the quad.
    if (!(radius > 0.0f))
    {
        UIMesh::AddQuad(run.vertices, rect.Min(), rect.Max(), glm::vec2(-1.0f), glm::vec2(-1.0f), color);
        return;
    }
    // The outline, corner by corner counter-clockwise from the lower right, fanned from the
    // centre: the shape is convex, so the fan covers it exactly.
    const glm::vec2 min = rect.Min() + glm::vec2(radius);
    const glm::vec2 max = rect.Max() - glm::vec2(radius);
    const std::array<glm::vec2, 4> centres = {glm::vec2(max.x, min.y), glm::vec2(max.x, max.y), glm::vec2(min.x, max.y),
                                              glm::vec2(min.x, min.y)};
    constexpr float QUARTER = 1.57079632679f;
    std::vector<glm::vec2> outline;
    outline.reserve(4 * (CORNER_SEGMENTS + 1));
    for (size_t corner = 0; corner < centres.size(); ++corner)
    {
        // Must match the order of the centres: corner 0 sweeps from -90 to 0 degrees, corner 1
        // from 0 to 90, and so on.
        const float start = -QUARTER + QUARTER * static_cast<float>(corner);
        // Both ends are included, giving 11 points per corner and 44 in all; the straight sides
        // are the edges between one corner's last point and the next one's first.
        for (int i = 0; i <= CORNER_SEGMENTS; ++i)
        {
            const float angle = start + QUARTER * static_cast<float>(i) / CORNER_SEGMENTS;
            outline.push_back(centres[corner] + radius * glm::vec2(std::cos(angle), std::sin(angle)));
        }
    }
    const UIVertex centre{{rect.Center(), 0.0f}, glm::vec2(-1.0f), color};
    run.vertices.reserve(outline.size() * 3);
    for (size_t i = 0; i < outline.size(); ++i)
    {
        const glm::vec2& a = outline[i];
        // The modulo joins the last point back to the first.
        const glm::vec2& b = outline[(i + 1) % outline.size()];
        run.vertices.push_back(centre);
        run.vertices.push_back(UIVertex{{a, 0.0f}, glm::vec2(-1.0f), color});
        run.vertices.push_back(UIVertex{{b, 0.0f}, glm::vec2(-1.0f), color});
    }
}

} // namespace Platform
