/*
 * Turns the bytes of a PNG or JPEG file into a texture by picking a decoder from the file's first
 * bytes and giving it a sink to write into. The decoder asks the sink to accept the size, then
 * asks it for the pixel rows, and only that second step makes the texture. Decode then takes the
 * texture out of the sink and applies it, or builds an error text.
 */
#include "platform/ImageDecoding.h"

#include "platform/ImageSink.h"
#include "platform/JpegDecoder.h"
#include "platform/PngDecoder.h"
#include "platform/Texture.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <new>

namespace Platform
{

namespace
{

// A texture whose pixels a decoder writes straight into.
class DecodedTexture final : public Texture2D
{
public:
    DecodedTexture(int width, int height) : Texture2D(width, height) {}
    uint8_t* Rows() { return MutablePixels().data(); }
};

// Accepts images within the limits and makes their texture only once a decoder asks for the
// pixels, after the file's header and tables have been read.
class TextureSink final : public ImageSink
{
public:
    // The caller's limits can only tighten Texture::MAX_SIZE: a larger value is cut down to it,
    // and a limit below 1 makes Accept refuse every image.
    TextureSink(int maxWidth, int maxHeight)
        : m_maxWidth(std::min(maxWidth, Texture::MAX_SIZE)), m_maxHeight(std::min(maxHeight, Texture::MAX_SIZE))
    {
    }

    bool Accept(int width, int height, std::string& error) override
    {
        if (width < 1 || height < 1 || width > m_maxWidth || height > m_maxHeight)
        {
            m_refused = true;
            error = "image size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range (at most "
                    + std::to_string(m_maxWidth) + " x " + std::to_string(m_maxHeight) + ")";
            return false;
        }
        // Kept for Pixels, which makes the texture from them, so a decoder must call Accept first.
        m_width = width;
        m_height = height;
        return true;
    }

    uint8_t* Pixels(std::string& error) override
    {
        // An exception that left here would pass through JpegDecoder::Decode and skip its
        // jpeg_destroy_decompress call, so a failure becomes an error text and a null pointer.
        try
        {
            m_texture = std::make_shared<DecodedTexture>(m_width, m_height);
            return m_texture->Rows();
        }
        catch (const std::bad_alloc&)
        {
            error = "no memory for the pixels";
        }
        catch (const std::exception& failure)
        {
            error = failure.what();
        }
        m_refused = true;
        return nullptr;
    }

    std::shared_ptr<DecodedTexture> Take() { return std::move(m_texture); }
    // Decoding stopped for a reason of the sink's, not of the file's.
    bool Refused() const { return m_refused; }

private:
    int m_maxWidth;
    int m_maxHeight;
    int m_width = 0;
    int m_height = 0;
    std::shared_ptr<DecodedTexture> m_texture;
    bool m_refused = false;
};

ImageDecoding::Result Failure(std::string error)
{
    ImageDecoding::Result result;
    result.error = std::move(error);
    return result;
}

} // namespace

ImageDecoding::Result ImageDecoding::Decode(const uint8_t* data, size_t size, int maxWidth, int maxHeight)
{
    if (data == nullptr || size == 0)
    {
        return Failure("no image data");
    }
    TextureSink sink(maxWidth, maxHeight);
    std::string error;
    const char* kind = nullptr;
    bool decoded = false;
    if (PngDecoder::Matches(data, size))
    {
        kind = "PNG";
        decoded = PngDecoder::Decode(data, size, sink, error);
    }
    else if (JpegDecoder::Matches(data, size))
    {
        kind = "JPEG";
        decoded = JpegDecoder::Decode(data, size, sink, error);
    }
    else
    {
        return Failure("not a PNG or JPEG image");
    }
    std::shared_ptr<DecodedTexture> texture = sink.Take();
    // A decoder that failed halfway leaves a partly written texture, which is dropped here with
    // the local pointer.
    if (!decoded || texture == nullptr)
    {
        // A refusal by the sink is passed on as it stands; a decoder's reason is wrapped, as in
        // "the JPEG image could not be decoded (the file ends early)".
        return Failure(sink.Refused() ? error : std::string("the ") + kind + " image could not be decoded (" + error + ")");
    }
    texture->Apply();
    Result result;
    result.texture = std::move(texture);
    return result;
}

ImageDecoding::Result ImageDecoding::Decode(const std::string& bytes, int maxWidth, int maxHeight)
{
    return Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), maxWidth, maxHeight);
}

} // namespace Platform
