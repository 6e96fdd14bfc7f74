/*
 * Builds small PNG and JPEG files in memory and checks what ImageDecoding::Decode makes of them:
 * the right pixels, or a failure with a fitting reason. The valid pictures come from libpng and
 * libjpeg, filled from one colour formula; PngRow returns the wanted RGBA alongside the encoded
 * samples, while the JPEG test computes it again. ExpectPixels then compares that top-down list
 * with the bottom-up texture. Damaged, oversized and padded files are derived from such output or
 * put together chunk by chunk, because a normal encoder would not write them.
 */
#include "platform/ImageDecoding.h"

#include "platform/JpegDecoder.h"
#include "platform/Texture.h"
#include "support/PngChunks.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>

#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using Platform::Color32;
using Platform::ImageDecoding;
using TestSupport::AppendPngChunk;
using TestSupport::Deflate;
using TestSupport::PngHeader;

namespace
{

// The test picture: a colour that differs in every pixel, smooth enough for JPEG.
Color32 Expected(int x, int y, int width, int height)
{
    // The last column, row and corner reach exactly 255: at width 13, x = 12 gives 12 * 255 / 12 =
    // 255 and x = 6 gives 127. The max with 1 keeps a picture one pixel wide or high from dividing
    // by zero.
    return Color32{static_cast<uint8_t>(x * 255 / std::max(1, width - 1)),
                   static_cast<uint8_t>(y * 255 / std::max(1, height - 1)),
                   static_cast<uint8_t>((x + y) * 255 / std::max(1, width + height - 2)), 255};
}

// ---- PNG files written by libpng -----------------------------------------------------------

struct PngKind
{
    const char* name;
    int colorType;
    int bitDepth;
    bool interlaced = false;
    // A tRNS chunk: for grey, the grey value of x == 0; for a palette, entry 0.
    bool transparent = false;
};

// One sample row of `kind` for row y, and the RGBA the decoder must give for each pixel.
void PngRow(const PngKind& kind, int y, int width, int height, std::vector<uint8_t>& row, std::vector<Color32>& pixels)
{
    // The row is cleared but `pixels` is only appended to, so calling this for y = 0, 1, 2 and so
    // on collects the whole picture top row first.
    row.clear();
    // The highest sample value: 1, 3 and 15 for depths 1, 2 and 4, and 255 for both 8 and 16,
    // because 16-bit samples are also made from 8-bit values.
    const int maxLevel = (1 << std::min(kind.bitDepth, 8)) - 1;
    uint32_t bits = 0;
    int bitCount = 0;
    auto pushSample = [&](unsigned value)
    {
        if (kind.bitDepth == 16)
        {
            // Multiplying by 257 repeats the byte: 0x7f becomes 0x7f7f and 255 becomes 65535. The
            // high byte is pushed first because PNG stores 16-bit samples in big-endian order.
            const unsigned wide = value * 257; // the high byte is what 8-bit output keeps
            row.push_back(static_cast<uint8_t>(wide >> 8));
            row.push_back(static_cast<uint8_t>(wide));
            return;
        }
        // Packs samples from the high bits down, as PNG wants, so the leftmost pixel lands in the
        // top bits. The depths that get here, 1, 2, 4 and 8, divide 8, so the count meets 8
        // exactly and no sample straddles two bytes.
        bits = (bits << kind.bitDepth) | value;
        bitCount += kind.bitDepth;
        if (bitCount == 8)
        {
            row.push_back(static_cast<uint8_t>(bits));
            bits = 0;
            bitCount = 0;
        }
    };
    for (int x = 0; x < width; ++x)
    {
        const Color32 c = Expected(x, y, width, height);
        switch (kind.colorType)
        {
        case PNG_COLOR_TYPE_GRAY:
        {
            // Below 8 bits the grey follows x through the available levels instead of the colour
            // formula. At 4 bits x = 5 is level 5, which must decode to 5 * 255 / 15 = 85; at 1
            // bit the levels become 0 and 255.
            const unsigned level = static_cast<unsigned>(x % (maxLevel + 1));
            const auto grey = static_cast<uint8_t>(kind.bitDepth >= 8 ? c.r : level * 255 / maxLevel);
            pushSample(kind.bitDepth >= 8 ? grey : level);
            // Transparency goes by value, not by position: each pixel whose grey equals the tRNS
            // value turns clear. The value compared here has to match the one WritePng stores in
            // the chunk.
            const bool clear = kind.transparent && (kind.bitDepth >= 8 ? grey == Expected(0, 0, width, height).r : level == 0);
            pixels.push_back(Color32{grey, grey, grey, static_cast<uint8_t>(clear ? 0 : 255)});
            break;
        }
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            pushSample(c.r);
            pushSample(c.g);
            pixels.push_back(Color32{c.r, c.r, c.r, c.g});
            break;
        case PNG_COLOR_TYPE_RGB:
            pushSample(c.r);
            pushSample(c.g);
            pushSample(c.b);
            pixels.push_back(c);
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            pushSample(c.r);
            pushSample(c.g);
            pushSample(c.b);
            // Blue serves as alpha too, so alpha varies across the picture and a decoder that
            // forced it to 255 would be noticed.
            pushSample(c.b);
            pixels.push_back(Color32{c.r, c.g, c.b, c.b});
            break;
        case PNG_COLOR_TYPE_PALETTE:
        {
            // Indices run from 0 to 3, so a palette kind needs a depth of at least 2 bits; at 1
            // bit an index of 2 or 3 would spill into the neighbouring samples.
            const auto index = static_cast<unsigned>((x + y) % 4);
            pushSample(index);
            // These colours, and the alpha of 40 for entry 0, must stay equal to the palette and
            // tRNS data that WritePng stores, since the file itself carries only indices.
            const Color32 entries[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {10, 20, 30, 255}};
            Color32 p = entries[index];
            if (kind.transparent && index == 0)
            {
                p.a = 40;
            }
            pixels.push_back(p);
            break;
        }
        }
    }
    if (bitCount > 0)
    {
        // Each PNG row starts on a byte boundary, so a partly filled last byte is shifted up and
        // padded with zeros. With 13 pixels at 1 bit, five bits are left over and move up by 3.
        row.push_back(static_cast<uint8_t>(bits << (8 - bitCount)));
    }
}

// A PNG file of `kind` and the pixels it holds, top row first.
std::string WritePng(const PngKind& kind, int width, int height, std::vector<Color32>& pixels)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Without an error callback libpng reports a failure by jumping back to this point, so it has
    // to be set up before the writing calls below.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the test file";
        return {};
    }
    // The address of `out` is handed over as libpng's io pointer, and the callback appends each
    // block to it, so the file is built without touching the disk.
    png_set_write_fn(
        png, &out, [](png_structp p, png_bytep data, size_t length)
        { static_cast<std::string*>(png_get_io_ptr(p))->append(reinterpret_cast<char*>(data), length); },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), kind.bitDepth,
                 kind.colorType, kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (kind.colorType == PNG_COLOR_TYPE_PALETTE)
    {
        png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
        png_set_PLTE(png, info, palette, 4);
        if (kind.transparent)
        {
            // A tRNS chunk may be shorter than the palette; the entries it leaves out stay opaque.
            // One byte therefore affects entry 0 alone.
            png_byte alpha[1] = {40};
            png_set_tRNS(png, info, alpha, 1, nullptr);
        }
    }
    else if (kind.transparent)
    {
        png_color_16 clear{};
        // The value is given in samples of the file's own depth: level 0 below 8 bits, otherwise
        // the red of the first pixel, which PngRow uses as grey.
        clear.gray = static_cast<png_uint_16>(kind.bitDepth >= 8 ? Expected(0, 0, width, height).r : 0);
        png_set_tRNS(png, info, nullptr, 0, &clear);
    }
    // Sized up front because `pointers` keeps the address of each row's bytes. libpng stores only
    // those pointers, so the rows must stay alive and unchanged until png_write_png returns.
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(height));
    std::vector<png_bytep> pointers;
    for (int y = 0; y < height; ++y)
    {
        PngRow(kind, y, width, height, rows[static_cast<size_t>(y)], pixels);
        pointers.push_back(rows[static_cast<size_t>(y)].data());
    }
    png_set_rows(png, info, pointers.data());
    // The identity transform writes the samples just as PngRow packed them. For interlaced kinds
    // libpng picks the pixels of each pass itself, so the rows handed over are full rows either
    // way.
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- JPEG files written by libjpeg ---------------------------------------------------------

struct JpegKind
{
    const char* name;
    J_COLOR_SPACE space;
    bool progressive = false;
};

// Encodes the test picture with as little loss as baseline settings allow, so that the decoded
// pixels can be compared with the formula under a small tolerance. Nothing is returned about the
// pixels; the caller computes them again from Expected.
std::string WriteJpeg(const JpegKind& kind, int width, int height)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // Starting from a null buffer lets libjpeg allocate and grow the memory. Pointer and size are
    // final only after jpeg_finish_compress, and the buffer then belongs to this function, which
    // copies it and frees it.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = kind.space == JCS_GRAYSCALE ? 1 : (kind.space == JCS_CMYK ? 4 : 3);
    info.in_color_space = kind.space;
    // The defaults depend on in_color_space, so it has to be set first; quality, sampling and
    // progression are then changed on top of them. RGB input is stored as YCbCr, while CMYK stays
    // CMYK and gets an Adobe marker.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    // By default libjpeg halves the chroma resolution of YCbCr files. Factors of 1 keep it full,
    // because averaging neighbouring colours would add error on a picture that changes in every
    // pixel.
    for (int i = 0; i < info.num_components; ++i)
    {
        info.comp_info[i].h_samp_factor = 1;
        info.comp_info[i].v_samp_factor = 1;
    }
    if (kind.progressive)
    {
        jpeg_simple_progression(&info);
    }
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row;
    while (info.next_scanline < info.image_height)
    {
        row.clear();
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x)
        {
            const Color32 c = Expected(x, y, width, height);
            if (kind.space == JCS_GRAYSCALE)
            {
                row.push_back(c.r);
            }
            else
            {
                // CMYK as Adobe stores it (inverted): full ink of K and the colour as it shows.
                row.insert(row.end(), {c.r, c.g, c.b});
                if (kind.space == JCS_CMYK)
                {
                    // With 255 as the fourth sample the test expects the first three back
                    // unchanged, so CMYK can share its wanted colours with RGB.
                    row.push_back(255);
                }
            }
        }
        JSAMPROW pointer = row.data();
        jpeg_write_scanlines(&info, &pointer, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

// ---- Hand-made files -----------------------------------------------------------------------

std::string PixelData(std::string png, const std::string& data)
{
    AppendPngChunk(png, "IDAT", data);
    AppendPngChunk(png, "IEND", "");
    return png;
}

// A 1 x 1 RGBA PNG of one red pixel, with `extra` inserted before its pixel data.
std::string RedPixelPng(const std::function<void(std::string&)>& extra = {})
{
    std::string png = PngHeader(1, 1);
    if (extra)
    {
        extra(png);
    }
    // One scanline: filter byte 0, then red, green, blue and alpha as 255, 0, 0, 255. The explicit
    // length of 5 is needed because the literal contains zero bytes, the first right at its start.
    return PixelData(std::move(png), Deflate(std::string("\0\xff\0\0\xff", 5)));
}

// A progressive JPEG whose last scan is repeated until the file holds `scans` scans.
std::string JpegWithScans(int scans)
{
    const std::string file = WriteJpeg({"progressive", JCS_RGB, true}, 16, 16);
    // FF DA starts a scan and FF D9 ends the image. Within compressed data an FF byte is followed
    // by a stuffed 00, so pixel data cannot imitate either marker.
    const size_t lastScan = file.rfind("\xff\xda");
    const size_t end = file.rfind("\xff\xd9");
    // Holds the scan header and its data up to the end marker. Huffman tables defined earlier stay
    // in force, so the copies need none of their own.
    const std::string scan = file.substr(lastScan, end - lastScan);
    int count = 0;
    for (size_t at = file.find("\xff\xda"); at != std::string::npos; at = file.find("\xff\xda", at + 2))
    {
        ++count;
    }
    std::string out = file.substr(0, end);
    // Only adds scans: if the file already holds `scans` or more, it comes back as written. With
    // ten scans from libjpeg, asking for 501 appends 491 copies.
    for (; count < scans; ++count)
    {
        out += scan;
    }
    return out + "\xff\xd9";
}

// Fails at the first pixel with a channel further off than `tolerance`. The function has to return
// void because ASSERT_EQ and FAIL leave it with a plain return; the calling test carries on
// afterwards.
void ExpectPixels(const Platform::Texture2D& texture, const std::vector<Color32>& topDown, int tolerance)
{
    const int width = texture.Width();
    const int height = texture.Height();
    ASSERT_EQ(topDown.size(), static_cast<size_t>(width) * static_cast<size_t>(height));
    int worst = 0;
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            // Textures keep the bottom row first.
            const Color32 got = texture.GetPixel(x, height - 1 - y);
            const Color32 want = topDown[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            for (int channel = 0; channel < 4; ++channel)
            {
                // Indexes from r to reach g, b and a, which relies on Color32 holding the four as
                // adjacent bytes in that order.
                const int g = (&got.r)[channel];
                const int w = (&want.r)[channel];
                worst = std::max(worst, std::abs(g - w));
            }
            if (worst > tolerance)
            {
                FAIL() << "pixel " << x << "," << y << " channel off by " << worst;
            }
        }
    }
}

TEST(ImageDecodingTest, EveryPngKindBecomesRgbaWithTheTopRowOnTop)
{
    const PngKind kinds[] = {
        {"grey, 1 bit", PNG_COLOR_TYPE_GRAY, 1},
        {"grey, 2 bits", PNG_COLOR_TYPE_GRAY, 2},
        {"grey, 4 bits, one level transparent", PNG_COLOR_TYPE_GRAY, 4, false, true},
        {"grey, 8 bits", PNG_COLOR_TYPE_GRAY, 8},
        {"grey, 16 bits", PNG_COLOR_TYPE_GRAY, 16},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8},
        {"RGB", PNG_COLOR_TYPE_RGB, 8},
        {"RGB, 16 bits", PNG_COLOR_TYPE_RGB, 16},
        {"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8},
        {"RGBA, 16 bits, interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true},
        {"palette, 2 bits", PNG_COLOR_TYPE_PALETTE, 2},
        {"palette with a transparent entry, interlaced", PNG_COLOR_TYPE_PALETTE, 8, true, true},
        {"RGB, interlaced", PNG_COLOR_TYPE_RGB, 8, true},
    };
    for (const PngKind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        std::vector<Color32> pixels;
        // A width of 13 fills no whole number of bytes at 1, 2 or 4 bits, so the padding at the
        // end of a row is exercised as well. PNG is lossless, hence the tolerance of 0 below.
        const std::string file = WritePng(kind, 13, 7, pixels);
        ImageDecoding::Result result = ImageDecoding::Decode(file);
        ASSERT_TRUE(result) << result.error;
        ASSERT_EQ(result.texture->Width(), 13);
        ASSERT_EQ(result.texture->Height(), 7);
        ExpectPixels(*result.texture, pixels, 0);
        EXPECT_EQ(result.texture->AppliedRevision(), 1) << "the decoded pixels are applied";
    }
}

TEST(ImageDecodingTest, EveryJpegKindBecomesRgba)
{
    const JpegKind kinds[] = {
        {"YCbCr", JCS_RGB},
        {"YCbCr, progressive", JCS_RGB, true},
        {"grey", JCS_GRAYSCALE},
        {"CMYK (Adobe)", JCS_CMYK},
    };
    for (const JpegKind& kind : kinds)
    {
        SCOPED_TRACE(kind.name);
        const int width = 24;
        // 17 is two 8-pixel blocks and one row more, so the decoder must also drop the unused part
        // of the last block row.
        const int height = 17;
        const std::string file = WriteJpeg(kind, width, height);
        ImageDecoding::Result result = ImageDecoding::Decode(file);
        ASSERT_TRUE(result) << result.error;
        ASSERT_EQ(result.texture->Width(), width);
        ASSERT_EQ(result.texture->Height(), height);
        std::vector<Color32> pixels;
        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                Color32 c = Expected(x, y, width, height);
                if (kind.space == JCS_GRAYSCALE)
                {
                    // WriteJpeg stores only red for grey files, so that value is expected in all
                    // three colour channels.
                    c = Color32{c.r, c.r, c.r, 255};
                }
                pixels.push_back(c);
            }
        }
        ExpectPixels(*result.texture, pixels, 6); // lossy, at quality 100
    }
}

TEST(ImageDecodingTest, DamagedAndHostileFilesFailWithAReason)
{
    std::vector<Color32> unused;
    const std::string png = WritePng({"RGB", PNG_COLOR_TYPE_RGB, 8}, 40, 30, unused);
    const std::string jpeg = WriteJpeg({"YCbCr", JCS_RGB}, 40, 30);
    std::string badCrc = png;
    // The signature takes 8 bytes, the chunk length 4, the type 4 and the IHDR data 13, which
    // makes 29 the first checksum byte. XOR with a nonzero value is certain to change it.
    badCrc[29] = static_cast<char>(badCrc[29] ^ 0x55); // inside the IHDR checksum

    std::string emptyPixelData = PngHeader(1, 1);
    AppendPngChunk(emptyPixelData, "IDAT", "");
    std::string noPixelData = PngHeader(1, 1);
    AppendPngChunk(noPixelData, "IEND", "");

    struct Case
    {
        const char* name;
        std::string bytes;
        const char* reason; // part of the error text
    };
    // Each reason is matched as part of the error text. The JPEG without a frame keeps 20 bytes:
    // the 2-byte start marker and the 18-byte JFIF segment. The count of 501 is written out, so it
    // must stay above JpegDecoder::MAX_SCANS for that case to fail.
    const Case cases[] = {
        {"nothing", "", "no image data"},
        {"text", "<html>not an image</html>", "not a PNG or JPEG"},
        {"a PNG signature alone", png.substr(0, 8), "PNG image could not be decoded"},
        {"a PNG cut inside its pixel data", png.substr(0, png.size() / 2), "ends early"},
        {"a PNG whose header checksum is wrong", badCrc, "CRC"},
        {"a PNG with an empty pixel data chunk", emptyPixelData, "PNG image could not be decoded"},
        {"a PNG without pixel data", noPixelData, "PNG image could not be decoded"},
        {"a PNG of width 0", PngHeader(0, 5), "PNG image could not be decoded"},
        {"a PNG chunk announcing gigabytes", PngHeader(5, 2, 0) + std::string("\x49\x44\x41\x54IDATx^c", 12),
         "PNG image could not be decoded"},
        {"nine bytes of a JPEG Huffman table", std::string("\xff\xd8\xff\xc4\x01\xa6\x00\xe4\x7f", 9),
         "JPEG image could not be decoded"},
        {"a JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), "ends early"},
        {"a JPEG without its frame", jpeg.substr(0, 20) + "\xff\xd9", "JPEG image could not be decoded"},
        {"a JPEG of 501 scans", JpegWithScans(501), "too many scans"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageDecoding::Result result = ImageDecoding::Decode(c.bytes);
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
    }
    EXPECT_TRUE(ImageDecoding::Decode(JpegWithScans(Platform::JpegDecoder::MAX_SCANS))) << "the most scans allowed";
}

TEST(ImageDecodingTest, SizeLimitsHoldBeforeAnyPixelIsDecoded)
{
    std::vector<Color32> unused;
    struct Case
    {
        const char* name;
        std::string bytes;
        int maxWidth;
        int maxHeight;
        bool decodes;
    };
    // The limits are inclusive, and each refused neighbour exceeds just one of them by one pixel.
    // The last two files carry pixel data that is no valid zlib stream, so an "out of range" error
    // shows that the size was judged first. With limits of 100000, width 16385 can only fail on
    // the decoder's own maximum.
    const Case cases[] = {
        {"a PNG at the limit", WritePng({"RGB", PNG_COLOR_TYPE_RGB, 8}, 64, 32, unused), 64, 32, true},
        {"a PNG one wider", WritePng({"RGB", PNG_COLOR_TYPE_RGB, 8}, 65, 32, unused), 64, 32, false},
        {"a PNG one higher", WritePng({"RGB", PNG_COLOR_TYPE_RGB, 8}, 64, 33, unused), 64, 32, false},
        {"a JPEG at the limit", WriteJpeg({"YCbCr", JCS_RGB}, 64, 32), 64, 32, true},
        {"a JPEG one wider", WriteJpeg({"YCbCr", JCS_RGB}, 65, 32), 64, 32, false},
        {"a progressive JPEG one higher", WriteJpeg({"progressive", JCS_RGB, true}, 64, 33), 64, 32, false},
        // Only the header is read: a file of pixel data for a huge image is refused at once.
        {"a PNG announcing 16384 x 16384", PixelData(PngHeader(16384, 16384), std::string(64, '\0')), 4096, 4096, false},
        {"a PNG past the largest texture", PixelData(PngHeader(16385, 1), ""), 100000, 100000, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ImageDecoding::Result result = ImageDecoding::Decode(c.bytes, c.maxWidth, c.maxHeight);
        EXPECT_EQ(static_cast<bool>(result), c.decodes) << result.error;
        if (!c.decodes)
        {
            EXPECT_NE(result.error.find("out of range"), std::string::npos) << result.error;
        }
    }
}

TEST(ImageDecodingTest, WhatTheImageDoesNotNeedIsNeverExpanded)
{
    // Compressed text that would expand to 8 MB a chunk, three hundred times: skipped unread.
    const std::string text = std::string("Comment\0\0", 9) + Deflate(std::string(8u << 20, 'x'));
    // The text is compressed once and inserted 300 times between header and pixel data. Expanding
    // all of it would produce 300 * 8 = 2400 MB for a picture of one pixel.
    const std::string manyTexts = RedPixelPng(
        [&](std::string& png)
        {
            for (int i = 0; i < 300; ++i)
            {
                AppendPngChunk(png, "zTXt", text);
            }
        });
    // Pixel data that goes on far past the one row it holds: only that row is inflated.
    const std::string longPixelData =
        PixelData(PngHeader(1, 1), Deflate(std::string("\0\xff\0\0\xff", 5) + std::string(16u << 20, '\0')));

    // Both files hold the same red pixel, so one check serves both. In the second, the row needs 5
    // inflated bytes and 16 MB of zeros follow in the same stream.
    const std::string* files[] = {&manyTexts, &longPixelData};
    for (const std::string* file : files)
    {
        ImageDecoding::Result result = ImageDecoding::Decode(*file);
        ASSERT_TRUE(result) << result.error;
        EXPECT_EQ(result.texture->GetPixel(0, 0), (Color32{255, 0, 0, 255}));
    }
}

} // namespace
