/*
 * Compares every pixel of generated rounded rectangles with an alpha calculated here from geometry
 * alone. Each case goes through UIShapes::RoundedRect, and the texture of the returned sprite must
 * match in size, be white throughout and carry the shape in its alpha. The sizes include a single
 * pixel, odd sides and radii too large for the shape.
 */
#include "ui/UIShapes.h"

#include "platform/Texture.h"
#include "platform/ui/Sprite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{

// The coverage of one pixel worked out from the rounded outline's signed distance, for every
// pixel alike: what the drawn shape must hold wherever the drawing skips work.
uint8_t ExpectedAlpha(int width, int height, float radius, int x, int y)
{
    const float halfW = static_cast<float>(width) * 0.5f;
    const float halfH = static_cast<float>(height) * 0.5f;
    // Taking the absolute distance from the centre folds the four corners into one. px and py are
    // then measured from that corner's circle centre, with 0.5 added to sample the middle of the
    // pixel.
    const float px = std::abs(static_cast<float>(x) + 0.5f - halfW) - (halfW - radius);
    const float py = std::abs(static_cast<float>(y) + 0.5f - halfH) - (halfH - radius);
    const float outside = std::hypot(std::max(px, 0.0f), std::max(py, 0.0f)) + std::min(std::max(px, py), 0.0f) - radius;
    // The edge is a ramp one pixel wide: 0.5 inside gives 255, on the outline 127.5 rounds to 128,
    // and 0.5 outside gives 0.
    return static_cast<uint8_t>(std::lround(std::clamp(0.5f - outside, 0.0f, 1.0f) * 255.0f));
}

} // namespace

TEST(UIShapesTest, RoundedRectCoversEveryPixelByItsDistanceToTheOutline)
{
    struct Case
    {
        int width;
        int height;
        float radius;
        float drawnRadius; // clamped to half the shorter side, then rounded half away from 0
    };
    // Rounding can take the radius past half the side: 85x85 with 42.5 is drawn at 43, and 1x1
    // with 5 is clamped to 0.5 and drawn at 1.
    const Case cases[] = {
        {1, 1, 0.0f, 0.0f},      {1, 1, 5.0f, 1.0f},     {7, 3, 0.0f, 0.0f},       {9, 5, 2.4f, 2.0f},
        {520, 84, 42.0f, 42.0f}, {85, 85, 42.5f, 43.0f}, {31, 64, 100.0f, 16.0f}, {600, 900, 36.0f, 36.0f},
        {44, 44, 22.0f, 22.0f},  {12, 40, 1.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " radius " + std::to_string(c.radius));
        const auto sprite =
            UIShapes::RoundedRect({static_cast<float>(c.width), static_cast<float>(c.height)}, c.radius);
        ASSERT_NE(sprite, nullptr);
        ASSERT_NE(sprite->texture, nullptr);
        const Platform::Texture2D& texture = *sprite->texture;
        ASSERT_EQ(texture.Width(), c.width);
        ASSERT_EQ(texture.Height(), c.height);
        EXPECT_GT(texture.AppliedRevision(), 0);
        int wrong = 0;
        for (int y = 0; y < c.height; ++y)
        {
            for (int x = 0; x < c.width; ++x)
            {
                const Platform::Color32 pixel = texture.GetPixel(x, y);
                const uint8_t alpha = ExpectedAlpha(c.width, c.height, c.drawnRadius, x, y);
                if (pixel.r != 255 || pixel.g != 255 || pixel.b != 255 || pixel.a != alpha)
                {
                    // Only the first three bad pixels are printed, since a large case has 540,000
                    // of them; the count still covers the rest.
                    if (++wrong <= 3)
                    {
                        ADD_FAILURE() << "pixel " << x << "," << y << " has alpha " << int(pixel.a) << ", not "
                                      << int(alpha);
                    }
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
    // A pill's ends are round and its middle opaque.
    const auto pill = UIShapes::RoundedRect({520.0f, 84.0f}, 42.0f);
    EXPECT_EQ(pill->texture->GetPixel(0, 0).a, 0);
    EXPECT_EQ(pill->texture->GetPixel(260, 42).a, 255);
}
