/*
 * Rasterizes the triangles of a draw list on the CPU. DrawCamera and DrawScreen differ only in
 * which items they pick and how a vertex becomes a target pixel; both hand that projection to
 * Draw. Draw walks the items in list order, so later ones land on top, and gives each projected
 * triangle to Triangle, which finds the covered pixels and colours them through Sample and Blend.
 */
#include "platform/ui/UIRasterizer.h"

#include "platform/Camera.h"
#include "platform/Texture.h"
#include "platform/ui/UIDrawList.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace Platform
{

namespace
{

struct PixelVertex
{
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
};

// Mixes the four texels around uv. Texel centres lie at half steps, hence the - 0.5: at width 4, u
// = 0.5 gives x = 1.5, an even mix of texels 1 and 2. At u = 0, x is -0.5; floor gives -1 with a
// fraction of 0.5, and the clamp in texel turns both neighbours into texel 0.
glm::vec4 Sample(const Texture& texture, glm::vec2 uv)
{
    const int width = texture.Width();
    const int height = texture.Height();
    const float x = std::clamp(uv.x, 0.0f, 1.0f) * static_cast<float>(width) - 0.5f;
    const float y = std::clamp(uv.y, 0.0f, 1.0f) * static_cast<float>(height) - 0.5f;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const float fx = x - static_cast<float>(x0);
    const float fy = y - static_cast<float>(y0);
    const PixelBuffer& pixels = texture.Pixels();
    const auto texel = [&](int px, int py) {
        px = std::clamp(px, 0, width - 1);
        py = std::clamp(py, 0, height - 1);
        const uint8_t* p = &pixels[(static_cast<size_t>(py) * static_cast<size_t>(width) + static_cast<size_t>(px)) * 4];
        return glm::vec4(p[0], p[1], p[2], p[3]) / 255.0f;
    };
    const glm::vec4 bottom = glm::mix(texel(x0, y0), texel(x0 + 1, y0), fx);
    const glm::vec4 top = glm::mix(texel(x0, y0 + 1), texel(x0 + 1, y0 + 1), fx);
    return glm::mix(bottom, top, fy);
}

// Twice the signed area of the triangle a, b, p; the sign tells on which side of the line a to b
// the point lies. For (0,0), (4,0), (0,2) it is 8.
float Edge(const glm::vec2& a, const glm::vec2& b, const glm::vec2& p)
{
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

void Blend(Texture& target, int x, int y, const glm::vec4& source)
{
    const float a = std::clamp(source.a, 0.0f, 1.0f);
    if (!(a > 0.0f))
    {
        return;
    }
    if (a >= 1.0f)
    {
        target.SetPixel(x, y, Color32::FromColor(source));
        return;
    }
    const Color32 old = target.GetPixel(x, y);
    const glm::vec4 destination = glm::vec4(old.r, old.g, old.b, old.a) / 255.0f;
    const glm::vec4 mixed = glm::clamp(source, 0.0f, 1.0f) * a + destination * (1.0f - a);
    target.SetPixel(x, y, Color32::FromColor(mixed));
}

void Triangle(const PixelVertex* v, const Texture* texture, const UIRect& bounds, Texture& target)
{
    const float area = Edge(v[0].position, v[1].position, v[2].position);
    // A triangle without area covers nothing and would divide by zero below; the negated test also
    // catches a NaN area.
    if (!(std::abs(area) > 0.0f))
    {
        return;
    }
    glm::vec2 low = glm::min(glm::min(v[0].position, v[1].position), v[2].position);
    glm::vec2 high = glm::max(glm::max(v[0].position, v[1].position), v[2].position);
    // Keeps the loops to the part of the triangle's box inside the bounds, which Draw has already
    // cut to the target.
    low = glm::max(low, bounds.Min());
    high = glm::min(high, bounds.Max());
    const int x0 = static_cast<int>(std::floor(low.x));
    const int y0 = static_cast<int>(std::floor(low.y));
    const int x1 = static_cast<int>(std::ceil(high.x));
    const int y1 = static_cast<int>(std::ceil(high.y));
    // A negative u in the first corner marks the triangle as untextured even when the item has a
    // texture.
    const bool textured = texture != nullptr && v[0].uv.x >= 0.0f;
    // A flat, opaque, untextured triangle (most of a UI) writes one precomputed pixel.
    const bool flat = !textured && v[0].color == v[1].color && v[1].color == v[2].color;
    const bool opaqueFlat = flat && v[0].color.a >= 1.0f;
    const Color32 flatPixel = Color32::FromColor(v[0].color);
    // Barycentric weights as linear functions of the pixel centre: w = a x + b y + c.
    const float inverse = 1.0f / area;
    // Expands Edge(p, q, point) / area into its coefficients. Dividing by the signed area makes
    // inside weights positive for either winding. For corners (0,0), (4,0), (0,4) the area is 16
    // and e0 is (-0.25, -0.25, 1), so the pixel centre (0.5, 0.5) gets w0 = 0.75, w1 = 0.125 and
    // w2 = 0.125.
    const auto weights = [&](const glm::vec2& p, const glm::vec2& q) {
        return glm::vec3((p.y - q.y) * inverse, (q.x - p.x) * inverse, (p.x * q.y - p.y * q.x) * inverse);
    };
    const glm::vec3 e0 = weights(v[1].position, v[2].position);
    const glm::vec3 e1 = weights(v[2].position, v[0].position);
    for (int y = y0; y < y1; ++y)
    {
        const float cy = static_cast<float>(y) + 0.5f;
        for (int x = x0; x < x1; ++x)
        {
            const glm::vec2 centre(static_cast<float>(x) + 0.5f, cy);
            // Rounding outwards can take in a pixel whose centre is outside: bounds starting at
            // 2.7 begin the loop at pixel 2, centre 2.5.
            if (!bounds.Contains(centre))
            {
                continue;
            }
            const float w0 = e0.x * centre.x + e0.y * centre.y + e0.z;
            const float w1 = e1.x * centre.x + e1.y * centre.y + e1.z;
            const float w2 = 1.0f - w0 - w1;
            if (w0 < 0.0f || w1 < 0.0f || w2 < 0.0f)
            {
                continue;
            }
            if (opaqueFlat)
            {
                target.SetPixel(x, y, flatPixel);
                continue;
            }
            glm::vec4 colour = flat ? v[0].color : v[0].color * w0 + v[1].color * w1 + v[2].color * w2;
            if (textured)
            {
                colour *= Sample(*texture, v[0].uv * w0 + v[1].uv * w1 + v[2].uv * w2);
            }
            Blend(target, x, y, colour);
        }
    }
}

template <class Project>
void Draw(const UIDrawList& list, const Camera* camera, Texture& target, Project project)
{
    const UIRect whole{0.0f, 0.0f, static_cast<float>(target.Width()), static_cast<float>(target.Height())};
    const std::vector<UIVertex>& vertices = list.Vertices();
    for (const UIDrawList::Item& item : list.Items())
    {
        if (item.camera != camera)
        {
            continue;
        }
        const UIRect bounds = item.clipped ? item.clip.Intersect(whole) : whole;
        // Takes whole triples only: an item of 7 vertices draws two triangles and the last vertex
        // is ignored.
        for (size_t i = item.firstVertex; i + 2 < item.firstVertex + item.vertexCount; i += 3)
        {
            PixelVertex corners[3];
            bool visible = true;
            for (size_t k = 0; k < 3; ++k)
            {
                const UIVertex& vertex = vertices[i + k];
                const std::optional<glm::vec2> pixel = project(vertex.position);
                // One corner that cannot be projected drops the whole triangle; the zero position
                // put in its place is never drawn.
                visible = visible && pixel.has_value();
                corners[k] = {pixel.value_or(glm::vec2(0.0f)), vertex.uv, vertex.color};
            }
            if (visible)
            {
                Triangle(corners, item.texture.get(), bounds, target);
            }
        }
    }
}

} // namespace

void UIRasterizer::DrawCamera(const UIDrawList& list, const Camera& camera, Texture& target)
{
    const glm::mat4 viewProjection = camera.ProjectionMatrix() * camera.WorldToCameraMatrix();
    const glm::vec2 size(static_cast<float>(target.Width()), static_cast<float>(target.Height()));
    Draw(list, &camera, target, [&](const glm::vec3& world) -> std::optional<glm::vec2> {
        const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
        if (!(clip.w > 0.0f))
        {
            return std::nullopt; // behind the camera
        }
        // The division gives -1 to 1 across the view, which is moved to 0 to 1 and scaled: the
        // middle of an 800 pixel wide target is 400.
        return (glm::vec2(clip) / clip.w * 0.5f + 0.5f) * size;
    });
}

void UIRasterizer::DrawScreen(const UIDrawList& list, Texture& target)
{
    Draw(list, nullptr, target, [](const glm::vec3& pixel) -> std::optional<glm::vec2> { return glm::vec2(pixel); });
}

} // namespace Platform
