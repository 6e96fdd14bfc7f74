#include "platform/JpegDecoder.h"

#include "platform/ImageSink.h"

// jpeglib.h needs size_t and FILE declared first.
#include <cstddef>
#include <cstdio>

#include <jerror.h>
#include <jpeglib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdint>

namespace Platform
{

namespace
{

struct JpegJob;

// The library's error manager, extended by the place to jump back to.
struct ErrorManager
{
    jpeg_error_mgr manager; // first: the library hands back a pointer to it
    std::jmp_buf jump;
    JpegJob* job = nullptr;
};

// The state of one decoding. It lives in the caller's frame, outside the one that the library's
// errors jump back to, so nothing here is skipped or left half-written by the jump.
struct JpegJob
{
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    jpeg_progress_mgr progress{};
    std::string error;
};

[[noreturn]] void Fail(j_common_ptr info, const char* reason)
{
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (errors->job->error.empty())
    {
        errors->job->error = reason;
    }
    std::longjmp(errors->jump, 1);
}

[[noreturn]] void OnError(j_common_ptr info)
{
    char message[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, message);
    Fail(info, message);
}

void OnMessage(j_common_ptr info, int level)
{
    if (level >= 0)
    {
        return; // trace messages
    }
    // A file that ends before its image does is padded by the library with grey rows: that is
    // a damaged file, not an image. Other repaired faults still give the whole image.
    if (info->err->msg_code == JWRN_JPEG_EOF)
    {
        Fail(info, "the file ends early");
    }
    ++info->err->num_warnings;
}

void OnOutputMessage(j_common_ptr)
{
    // Nothing is printed; reasons reach the caller as error texts.
}

// A file can declare scans without end, each one a pass over the whole image.
void OnProgress(j_common_ptr info)
{
    if (info->is_decompressor && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > JpegDecoder::MAX_SCANS)
    {
        Fail(info, "too many scans");
    }
}

// Adobe files store CMYK inverted; others plainly. Both become RGB in place.
void CmykToRgba(uint8_t* row, size_t width, bool inverted)
{
    for (size_t x = 0; x < width; ++x)
    {
        uint8_t* pixel = row + x * 4;
        unsigned c = pixel[0];
        unsigned m = pixel[1];
        unsigned y = pixel[2];
        unsigned k = pixel[3];
        if (!inverted)
        {
            c = 255 - c;
            m = 255 - m;
            y = 255 - y;
            k = 255 - k;
        }
        pixel[0] = static_cast<uint8_t>(c * k / 255);
        pixel[1] = static_cast<uint8_t>(m * k / 255);
        pixel[2] = static_cast<uint8_t>(y * k / 255);
        pixel[3] = 255;
    }
}

// Room for the coefficients of a progressive or multi-scan file: 2 bytes per sample of up to
// four components, padded to whole blocks, plus the library's own tables.
long CoefficientBudget(int width, int height)
{
    const auto paddedWidth = static_cast<uint64_t>(width) + 32;
    const auto paddedHeight = static_cast<uint64_t>(height) + 32;
    const uint64_t budget = paddedWidth * paddedHeight * 8 + (4u << 20);
    return static_cast<long>(std::min<uint64_t>(budget, LONG_MAX));
}

// Everything that the library may leave by a jump happens here. The frame holds only plain
// values that are not read after a jump.
bool ReadImage(JpegJob& job, const uint8_t* data, size_t size, ImageSink& sink)
{
    jpeg_decompress_struct& info = job.info;
    if (setjmp(job.errors.jump))
    {
        return false;
    }
    jpeg_create_decompress(&info);
    info.progress = &job.progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);

    const int width = static_cast<int>(info.image_width);
    const int height = static_cast<int>(info.image_height);
    if (!sink.Accept(width, height, job.error))
    {
        return false;
    }
    info.mem->max_memory_to_use = CoefficientBudget(width, height);
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (static_cast<int>(info.output_width) != width || static_cast<int>(info.output_height) != height
        || info.output_components != 4)
    {
        job.error = "the pixels do not convert to RGBA";
        return false;
    }
    uint8_t* pixels = sink.Pixels(job.error);
    if (pixels == nullptr)
    {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    while (info.output_scanline < info.output_height)
    {
        // The file's top row goes last: textures keep the bottom row first.
        JSAMPROW row = pixels + static_cast<size_t>(height - 1 - static_cast<int>(info.output_scanline)) * rowBytes;
        if (jpeg_read_scanlines(&info, &row, 1) != 1)
        {
            job.error = "the rows stop early";
            return false;
        }
        if (cmyk)
        {
            CmykToRgba(row, static_cast<size_t>(width), info.saw_Adobe_marker != 0);
        }
    }
    // What follows the last row is not read: the image is complete.
    return true;
}

} // namespace

bool JpegDecoder::Matches(const uint8_t* data, size_t size)
{
    return data != nullptr && size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

bool JpegDecoder::Decode(const uint8_t* data, size_t size, ImageSink& sink, std::string& error)
{
    JpegJob job;
    job.info.err = jpeg_std_error(&job.errors.manager);
    job.errors.manager.error_exit = OnError;
    job.errors.manager.emit_message = OnMessage;
    job.errors.manager.output_message = OnOutputMessage;
    job.errors.job = &job;
    job.progress.progress_monitor = OnProgress;
    const bool decoded = ReadImage(job, data, size, sink);
    // Safe in every state: before creation (or after a failed one) it finds nothing to free.
    jpeg_destroy_decompress(&job.info);
    if (!decoded)
    {
        error = job.error.empty() ? std::string("unknown error") : job.error;
    }
    return decoded;
}

} // namespace Platform
