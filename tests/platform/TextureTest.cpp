/*
 * Checks textures, render targets and JPEG encoding by writing known pixels and reading them back.
 * The active render target is one setting shared by the whole process, so the fixture clears it
 * around each test; it also gathers error messages, which the refusal tests count. JPEG output is
 * decoded again with a copy of stb_image compiled privately into this file, so the encoder is
 * judged by picture content. Textures store the bottom row first while decoded files start at the
 * top, so the same y means opposite rows in the two.
 */
#include "platform/Texture.h"

#include "platform/ImageEncoding.h"
#include "platform/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <span>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
#pragma GCC diagnostic pop

using namespace Platform;

namespace
{

class TextureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A target left active by an earlier test would let ReadPixels succeed where a test
        // expects it to find none.
        RenderTexture::SetActive(nullptr);
        // The listener captures this, so TearDown has to remove it before the fixture is
        // destroyed; otherwise a later log line would write into a dead m_errors.
        m_logHandle = Log::AddListener([this](LogLevel level, const std::string& text) {
            if (level >= LogLevel::Error)
            {
                m_errors.push_back(text);
            }
        });
    }
    void TearDown() override
    {
        Log::RemoveListener(m_logHandle);
        RenderTexture::SetActive(nullptr);
    }

    uint64_t m_logHandle = 0;
    std::vector<std::string> m_errors;
};

// A JPEG unpacked to three bytes per pixel. If decoding fails rgb stays empty, and At does no
// range check, so tests assert the size before they look at pixels.
struct DecodedImage
{
    int width = 0;
    int height = 0;
    // The channel count stored in the file, which may differ from the three that Decode asks for.
    int channels = 0;
    std::vector<uint8_t> rgb;

    // Top row first, as in the file.
    const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

DecodedImage Decode(const std::vector<uint8_t>& bytes)
{
    DecodedImage image;
    unsigned char* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &image.width,
                                                &image.height, &image.channels, 3);
    if (data != nullptr)
    {
        // Copied out because the buffer belongs to stb_image and is freed next; a 16 x 16 picture
        // gives 768 bytes.
        image.rgb.assign(data, data + static_cast<size_t>(image.width) * image.height * 3);
        stbi_image_free(data);
    }
    return image;
}

// JPEG is lossy, so channels are compared with a margin: with the default of 12, an expected 255
// accepts 243 and up.
bool Near(const uint8_t* rgb, int r, int g, int b, int tolerance = 12)
{
    return std::abs(rgb[0] - r) <= tolerance && std::abs(rgb[1] - g) <= tolerance && std::abs(rgb[2] - b) <= tolerance;
}

TEST_F(TextureTest, SizesOutOfRangeAreRefusedAndNewTexturesAreTransparentBlack)
{
    struct Case
    {
        int width;
        int height;
        bool valid;
    };
    // Both sides of each limit: MAX_SIZE passes and one more fails, 1 passes and 0 fails. The
    // other side is kept at 1 in the large cases so that the allocation stays small.
    const Case cases[] = {
        {1, 1, true},   {640, 960, true}, {Texture::MAX_SIZE, 1, true}, {0, 10, false},
        {10, 0, false}, {-4, 4, false},   {Texture::MAX_SIZE + 1, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        if (c.valid)
        {
            Texture2D texture(c.width, c.height);
            EXPECT_EQ(texture.Pixels().size(), static_cast<size_t>(c.width) * c.height * 4);
            EXPECT_EQ(texture.GetPixel(c.width - 1, c.height - 1), (Color32{0, 0, 0, 0}));
        }
        else
        {
            EXPECT_THROW(Texture2D(c.width, c.height), std::invalid_argument);
            // A depth of 24 is accepted elsewhere, so only the size can be the cause of this
            // exception.
            EXPECT_THROW(RenderTexture(c.width, c.height, 24), std::invalid_argument);
        }
    }
    EXPECT_THROW(RenderTexture(4, 4, 8), std::invalid_argument);
    EXPECT_NO_THROW(RenderTexture(4, 4, 0));
}

TEST_F(TextureTest, ColoursConvertToBytesRoundedAndClamped)
{
    // 0.5 * 255 is 127.5 and must round up to 128, where plain truncation would give 127; 0.2 *
    // 255 is 51.
    EXPECT_EQ(Color32::FromColor({0.0f, 1.0f, 0.5f, 0.2f}), (Color32{0, 255, 128, 51}));
    // NaN has to be caught before the conversion, since casting it to an integer is undefined in
    // C++; it becomes 0 here.
    EXPECT_EQ(Color32::FromColor({-1.0f, 2.0f, std::nanf(""), 1.0f}), (Color32{0, 255, 0, 255}));
}

TEST_F(TextureTest, PixelsOutsideTheImageReadAsTransparentAndIgnoreWrites)
{
    Texture2D texture(2, 2);
    texture.SetPixel(1, 0, Color32{1, 2, 3, 4});
    // In a flat array x = 2 of row 0 would be index 2, the first pixel of row 1, so x must be
    // checked against the width and not just the index against the array size.
    texture.SetPixel(2, 0, Color32{9, 9, 9, 9});
    texture.SetPixel(0, -1, Color32{9, 9, 9, 9});
    EXPECT_EQ(texture.GetPixel(1, 0), (Color32{1, 2, 3, 4}));
    EXPECT_EQ(texture.GetPixel(5, 5), (Color32{}));
    // Bottom row first in memory: pixel (1, 0) is the second one.
    EXPECT_EQ(texture.Pixels()[4], 1);
}

TEST_F(TextureTest, ReadPixelsCopiesARectangleOfTheActiveTargetToTheGivenCorner)
{
    // Each pixel holds its own coordinates in red and green, so a copied pixel tells where it came
    // from.
    RenderTexture target(4, 3, 24);
    for (int y = 0; y < 3; ++y)
    {
        for (int x = 0; x < 4; ++x)
        {
            target.SetPixel(x, y, Color32{static_cast<uint8_t>(x), static_cast<uint8_t>(y), 7, 255});
        }
    }
    RenderTexture::SetActive(&target);
    Texture2D texture(3, 3);
    // Source pixels (1, 1) to (2, 2) land on (1, 0) to (2, 1), so each one moves down a row and
    // keeps its column.
    ASSERT_TRUE(texture.ReadPixels(RectInt{1, 1, 2, 2}, 1, 0));
    EXPECT_EQ(texture.GetPixel(1, 0), (Color32{1, 1, 7, 255}));
    EXPECT_EQ(texture.GetPixel(2, 1), (Color32{2, 2, 7, 255}));
    EXPECT_EQ(texture.GetPixel(0, 0), (Color32{}));
    EXPECT_EQ(texture.GetPixel(1, 2), (Color32{}));

    texture.Apply();
    texture.Apply();
    // Only the two Apply calls count; ReadPixels changes pixels without raising the revision.
    EXPECT_EQ(texture.AppliedRevision(), 2);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(TextureTest, ReadPixelsRefusesWithoutAnActiveTargetOrARectangleThatDoesNotFit)
{
    Texture2D texture(4, 4);
    EXPECT_FALSE(texture.ReadPixels(RectInt{0, 0, 4, 4}, 0, 0));
    EXPECT_EQ(m_errors.size(), 1u);

    RenderTexture target(4, 4, 24);
    // A fill other than zero, so that a copy made in spite of a refusal would show in the texture.
    target.Fill(Color32{5, 5, 5, 5});
    RenderTexture::SetActive(&target);
    // In turn: 1 + 4 passes the right edge at 4, a width of 5 is too wide, x is negative, the
    // width is negative.
    const RectInt misfits[] = {{1, 0, 4, 4}, {0, 0, 5, 1}, {-1, 0, 1, 1}, {0, 0, -1, 1}};
    for (const RectInt& rect : misfits)
    {
        EXPECT_FALSE(texture.ReadPixels(rect, 0, 0));
    }
    // Fits the target but not the texture at that corner.
    EXPECT_FALSE(texture.ReadPixels(RectInt{0, 0, 2, 2}, 3, 0));
    EXPECT_EQ(texture.GetPixel(3, 0), (Color32{}));
    // One message per refusal: one without a target, four misfits and one bad corner.
    EXPECT_EQ(m_errors.size(), 6u);
}

TEST_F(TextureTest, AReleasedOrDestroyedTargetIsNoLongerActiveNorReadable)
{
    auto target = std::make_unique<RenderTexture>(2, 2, 24);
    RenderTexture::SetActive(target.get());
    target->Release();
    EXPECT_FALSE(target->IsCreated());
    EXPECT_TRUE(target->Pixels().empty());
    EXPECT_EQ(RenderTexture::Active(), nullptr);
    target->Clear(Color32{1, 1, 1, 1}); // nothing to clear, no harm
    // A released target cannot be made active again; the call leaves no target active.
    RenderTexture::SetActive(target.get());
    EXPECT_EQ(RenderTexture::Active(), nullptr);

    auto other = std::make_unique<RenderTexture>(2, 2, 24);
    RenderTexture::SetActive(other.get());
    // The destructor must clear the active pointer, or it would dangle and the next ReadPixels
    // would use freed memory.
    other.reset();
    EXPECT_EQ(RenderTexture::Active(), nullptr);
}

TEST_F(TextureTest, JpegEncodingKeepsSizeColoursAndPutsTheTopRowFirst)
{
    Texture2D texture(16, 16);
    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 16; ++x)
        {
            // Bottom half blue, top half red; alpha is dropped by the format.
            texture.SetPixel(x, y, y < 8 ? Color32{0, 0, 255, 10} : Color32{255, 0, 0, 255});
        }
    }
    std::vector<uint8_t> jpeg = ImageEncoding::EncodeJpeg(texture);
    ASSERT_GT(jpeg.size(), 4u);
    // 0xFF 0xD8 is the marker that starts every JPEG file.
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);

    DecodedImage image = Decode(jpeg);
    ASSERT_EQ(image.width, 16);
    ASSERT_EQ(image.height, 16);
    // Row 2 of the file is row 13 of the texture, which is red; row 13 below is texture row 2,
    // blue. Both lie well away from the colour edge.
    EXPECT_TRUE(Near(image.At(4, 2), 255, 0, 0)) << "top of the file is the top of the picture";
    EXPECT_TRUE(Near(image.At(4, 13), 0, 0, 255));
}

TEST_F(TextureTest, JpegQualityIsClampedAndChangesTheSize)
{
    Texture2D texture(64, 64);
    for (int y = 0; y < 64; ++y)
    {
        for (int x = 0; x < 64; ++x)
        {
            // A busy pattern, because a flat picture would compress to much the same size at any
            // quality.
            texture.SetPixel(x, y, Color32{static_cast<uint8_t>(x * 4), static_cast<uint8_t>((x * y) % 256),
                                           static_cast<uint8_t>(y * 4), 255});
        }
    }
    std::vector<uint8_t> low = ImageEncoding::EncodeJpeg(texture, 5);
    std::vector<uint8_t> high = ImageEncoding::EncodeJpeg(texture, 100);
    EXPECT_LT(low.size(), high.size());
    // -3 is treated as 1, and 400 below as 100. Comparing whole files works because equal input
    // and quality give equal bytes.
    EXPECT_EQ(ImageEncoding::EncodeJpeg(texture, -3), ImageEncoding::EncodeJpeg(texture, 1));
    EXPECT_EQ(ImageEncoding::EncodeJpeg(texture, 400), high);
    EXPECT_EQ(Decode(low).width, 64);
}

TEST_F(TextureTest, AReleasedTargetEncodesToNothing)
{
    RenderTexture target(8, 8, 24);
    target.Release();
    EXPECT_TRUE(ImageEncoding::EncodeJpeg(target).empty());
}

} // namespace

// A texture with a maker holds no pixels until they are first read or written, through any
// reader or writer; the maker then runs once, on transparent black, before what asked.
TEST_F(TextureTest, AMakerPaintsThePixelsOnceWhenFirstAskedFor)
{
    int runs = 0;
    // Counts its runs and checks that it gets a zeroed buffer of the full size. It sets only red
    // and alpha, so it relies on green and blue being zero already.
    const auto paintRed = [&runs](std::span<uint8_t> rgba, int width, int height) {
        ++runs;
        EXPECT_EQ(rgba.size(), static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        EXPECT_TRUE(std::all_of(rgba.begin(), rgba.end(), [](uint8_t byte) { return byte == 0; }));
        for (size_t i = 0; i < rgba.size(); i += 4)
        {
            rgba[i] = 255;
            rgba[i + 3] = 255;
        }
    };
    const Color32 red{255, 0, 0, 255};
    const Color32 blue{0, 0, 255, 255};

    auto source = std::make_unique<RenderTexture>(2, 2, 0);
    source->Clear(blue);
    // One way to touch the pixels first, and the colour expected at (0, 0) after it. For writers
    // that is the written colour, which proves that the maker ran before the write and not over
    // it.
    struct Case
    {
        const char* first;
        std::function<void(Texture2D&)> ask;
        Color32 atOrigin;
    };
    const Case cases[] = {
        {"GetPixel", [](Texture2D& t) { t.GetPixel(0, 0); }, red},
        {"Pixels", [](Texture2D& t) { (void)t.Pixels(); }, red},
        {"SetPixel", [&](Texture2D& t) { t.SetPixel(0, 0, blue); }, blue},
        {"Fill", [&](Texture2D& t) { t.Fill(blue); }, blue},
        {"ReadPixels", [&](Texture2D& t) {
             // Active only during this call, so that the other cases run without a target.
             RenderTexture::SetActive(source.get());
             EXPECT_TRUE(t.ReadPixels(RectInt{0, 0, 1, 1}, 0, 0));
             RenderTexture::SetActive(nullptr);
         }, blue},
        {"SetPixelData", [&](Texture2D& t) { EXPECT_TRUE(t.SetPixelData(std::vector<uint8_t>(4 * 4 * 4, 255))); },
         Color32{255, 255, 255, 255}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.first);
        runs = 0;
        Texture2D texture(4, 4, paintRed);
        // Apply and the size queries must not wake the maker.
        texture.Apply();
        EXPECT_EQ(texture.Width(), 4);
        EXPECT_EQ(texture.AppliedRevision(), 1);
        EXPECT_EQ(runs, 0) << "nothing asked for the pixels yet";
        c.ask(texture);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(texture.GetPixel(0, 0), c.atOrigin);
        // These two overwrite all 16 pixels, so nothing of the maker's red is left to check. The
        // names are compared as strings because comparing the pointers would not compare the text.
        if (std::string(c.first) != "Fill" && std::string(c.first) != "SetPixelData")
        {
            EXPECT_EQ(texture.GetPixel(3, 3), red) << "the rest as the maker painted it";
        }
        // The GetPixel calls above were further reads, and they must not run the maker again.
        EXPECT_EQ(runs, 1);
    }
}

// New textures start transparent black even in memory that held another image a moment ago,
// small ones (from the heap) and large ones alike.
TEST_F(TextureTest, NewTexturesAreTransparentBlackInMemoryUsedBefore)
{
    for (int side : {4, 300, 1024})
    {
        SCOPED_TRACE(side);
        for (int round = 0; round < 3; ++round)
        {
            auto texture = std::make_unique<Texture2D>(side, side);
            const auto& pixels = texture->Pixels();
            ASSERT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint8_t byte) { return byte == 0; }));
            // Dirties the memory just before the texture is freed at the end of the round, so the
            // next round may be handed the same block with nines in it.
            texture->Fill(Color32{9, 9, 9, 9});
        }
    }
}
