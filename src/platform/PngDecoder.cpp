#include "platform/PngDecoder.h"

#include "platform/ImageSink.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace Platform
{

namespace
{

// The state of one decoding. It lives in the caller's frame, outside the one that libpng's
// errors jump back to, so nothing here is skipped or left half-written by the jump.
struct PngJob
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t offset = 0;
    size_t allocated = 0;
    std::string error;
    png_structp png = nullptr;
    png_infop info = nullptr;
};

// Each block carries its size in front, so that freeing gives it back to the budget.
constexpr size_t BLOCK_HEADER = alignof(std::max_align_t);

png_voidp Allocate(png_structp png, png_alloc_size_t size)
{
    auto* job = static_cast<PngJob*>(png_get_mem_ptr(png));
    if (size > PngDecoder::MEMORY_BUDGET - job->allocated)
    {
        return nullptr; // libpng reports "out of memory" as an ordinary error
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + BLOCK_HEADER));
    if (block == nullptr)
    {
        return nullptr;
    }
    std::memcpy(block, &size, sizeof size);
    job->allocated += size;
    return block + BLOCK_HEADER;
}

void Free(png_structp png, png_voidp pointer)
{
    if (pointer == nullptr)
    {
        return;
    }
    auto* job = static_cast<PngJob*>(png_get_mem_ptr(png));
    unsigned char* block = static_cast<unsigned char*>(pointer) - BLOCK_HEADER;
    png_alloc_size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    job->allocated -= size;
    std::free(block);
}

[[noreturn]] void OnError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    if (job != nullptr && job->error.empty())
    {
        job->error = message != nullptr ? message : "unknown error";
    }
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp)
{
    // Warnings concern what is skipped or repaired; the image itself is still whole.
}

void ReadBytes(png_structp png, png_bytep out, size_t length)
{
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (length > job->size - job->offset)
    {
        png_error(png, "the file ends early");
    }
    std::memcpy(out, job->data + job->offset, length);
    job->offset += length;
}

// Everything that libpng may leave by a jump happens here. The frame holds only plain values
// that are not read after a jump.
bool ReadImage(PngJob& job, ImageSink& sink)
{
    png_structp png = job.png;
    png_infop info = job.info;
    if (setjmp(png_jmpbuf(png)))
    {
        return false;
    }
    png_set_read_fn(png, &job, ReadBytes);
    png_set_chunk_malloc_max(png, PngDecoder::MEMORY_BUDGET / 2);
    // Text, colour profiles and the like are never looked at: skipping them unread keeps
    // compressed text chunks from expanding at all.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!sink.Accept(static_cast<int>(width), static_cast<int>(height), job.error))
    {
        return false;
    }
    const int colorType = png_get_color_type(png, info);
    const int bitDepth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
    {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
    {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0)
    {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16)
    {
        png_set_strip_16(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
    {
        png_set_gray_to_rgb(png);
    }
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER); // ignored where the file has alpha
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    if (png_get_rowbytes(png, info) != rowBytes || png_get_channels(png, info) != 4
        || png_get_bit_depth(png, info) != 8)
    {
        job.error = "the pixels do not convert to 8-bit RGBA";
        return false;
    }
    uint8_t* pixels = sink.Pixels(job.error);
    if (pixels == nullptr)
    {
        return false;
    }
    // The file's top row goes last: textures keep the bottom row first.
    for (int pass = 0; pass < passes; ++pass)
    {
        for (png_uint_32 row = 0; row < height; ++row)
        {
            png_read_row(png, pixels + static_cast<size_t>(height - 1 - row) * rowBytes, nullptr);
        }
    }
    // What follows the last row (extra pixel data, trailing chunks) is not read: the image is
    // complete.
    return true;
}

} // namespace

bool PngDecoder::Matches(const uint8_t* data, size_t size)
{
    return data != nullptr && size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

bool PngDecoder::Decode(const uint8_t* data, size_t size, ImageSink& sink, std::string& error)
{
    PngJob job;
    job.data = data;
    job.size = size;
    job.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning, &job, Allocate, Free);
    if (job.png == nullptr)
    {
        error = "the PNG reader could not be set up";
        return false;
    }
    job.info = png_create_info_struct(job.png);
    bool decoded = false;
    if (job.info == nullptr)
    {
        job.error = "the PNG reader could not be set up";
    }
    else
    {
        decoded = ReadImage(job, sink);
    }
    png_destroy_read_struct(&job.png, job.info != nullptr ? &job.info : nullptr, nullptr);
    if (!decoded)
    {
        error = job.error.empty() ? std::string("unknown error") : job.error;
    }
    return decoded;
}

} // namespace Platform
