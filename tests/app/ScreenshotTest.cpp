#include "platform/ImageDecoding.h"
#include "platform/ImageEncoding.h"
#include "platform/Texture.h"

#include <gtest/gtest.h>

using namespace Platform;

// Screenshots are written as PNG: every pixel and its alpha come back, the bottom row stays
// the bottom row.
TEST(ScreenshotTest, PngKeepsEveryPixelTheRightWayUp)
{
    Texture2D image(5, 3);
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 5; ++x)
        {
            image.SetPixel(x, y, Color32{static_cast<uint8_t>(x * 50), static_cast<uint8_t>(y * 100), 7,
                                         static_cast<uint8_t>(255 - x - y)});
        }
    }
    const std::vector<uint8_t> png = ImageEncoding::EncodePng(image);
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(png.begin(), png.begin() + 8),
              (std::vector<uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'}));
    // The header's width and height (big-endian).
    EXPECT_EQ(png[16 + 3], 5);
    EXPECT_EQ(png[20 + 3], 3);

    const ImageDecoding::Result decoded = ImageDecoding::Decode(png.data(), png.size());
    ASSERT_TRUE(decoded) << decoded.error;
    ASSERT_EQ(decoded.texture->Width(), 5);
    ASSERT_EQ(decoded.texture->Height(), 3);
    // The decoder turns the file's top-row-first order back into the texture's bottom-up one.
    EXPECT_EQ(decoded.texture->Pixels(), image.Pixels());
}
