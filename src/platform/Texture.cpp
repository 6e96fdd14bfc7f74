/*
 * Keeps images in memory as rows of four-byte RGBA pixels, either allocated at once or produced
 * later by a maker function. Pixel reads and writes first make sure a pending maker has run, then
 * work on the one buffer. Render targets add a single process-wide active target, which ReadPixels
 * copies from into a Texture2D, so a target has to be made active before that call. Releasing or
 * destroying the active target clears it.
 */
#include "platform/Texture.h"

#include "platform/Log.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace Platform
{

namespace
{

// Not owned. The destructor and Release reset it, so it never outlives the target or its pixels.
RenderTexture* g_activeTarget = nullptr;

// Maps 0..1 to 0..255 with rounding, so 0.5 gives 127.5 and then 128. Values outside the range are
// clamped first.
uint8_t ToByte(float channel)
{
    // NaN passes through clamp unchanged, and lround has no defined result for it.
    if (std::isnan(channel))
    {
        return 0;
    }
    return static_cast<uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255.0f));
}

std::string SizeText(int width, int height)
{
    return std::to_string(width) + " x " + std::to_string(height);
}

void CheckSize(int width, int height)
{
    if (width < 1 || height < 1 || width > Texture::MAX_SIZE || height > Texture::MAX_SIZE)
    {
        throw std::invalid_argument("Texture size " + SizeText(width, height) + " is out of range (1 to "
                                    + std::to_string(Texture::MAX_SIZE) + ")");
    }
}

size_t ByteCount(int width, int height)
{
    // Widened before multiplying, so the product is not computed in int.
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
}

} // namespace

Color32 Color32::FromColor(const glm::vec4& color)
{
    return Color32{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
}

Texture::Texture(int width, int height) : Texture(width, height, nullptr)
{
}

Texture::Texture(int width, int height, PixelMaker maker) : m_width(width), m_height(height), m_maker(std::move(maker))
{
    // Runs before the allocation below, so a bad size throws without reserving memory. With a
    // maker the size is still checked here, though the buffer comes later.
    CheckSize(width, height);
    if (!m_maker)
    {
        m_pixels = PixelBuffer(ByteCount(width, height));
    }
}

void Texture::RunMaker() const
{
    // Taken out first, so that a maker reading the texture finds plain memory.
    PixelMaker maker = std::move(m_maker);
    // A move alone does not promise an empty source, and a maker left here would count as still
    // pending. If the maker throws, it is already gone and is not run again.
    m_maker = nullptr;
    m_pixels = PixelBuffer(ByteCount(m_width, m_height));
    maker(std::span<uint8_t>(m_pixels), m_width, m_height);
}

Color32 Texture::GetPixel(int x, int y) const
{
    MakePixels();
    // The size outlives DropPixels, so coordinates can be in range while the buffer is empty.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_pixels.empty())
    {
        return {};
    }
    // Row-major offset: in a texture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
    const uint8_t* p = &m_pixels[(static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4];
    return Color32{p[0], p[1], p[2], p[3]};
}

void Texture::SetPixel(int x, int y, const Color32& color)
{
    MakePixels();
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || m_pixels.empty())
    {
        return;
    }
    uint8_t* p = &m_pixels[(static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4];
    p[0] = color.r;
    p[1] = color.g;
    p[2] = color.b;
    p[3] = color.a;
}

void Texture::Fill(const Color32& color)
{
    MakePixels();
    // Four equal channels, such as opaque white, make every byte the same, so one byte fill does
    // the job.
    if (color.r == color.g && color.g == color.b && color.b == color.a)
    {
        std::fill(m_pixels.begin(), m_pixels.end(), color.r);
        return;
    }
    for (size_t i = 0; i + 3 < m_pixels.size(); i += 4)
    {
        m_pixels[i] = color.r;
        m_pixels[i + 1] = color.g;
        m_pixels[i + 2] = color.b;
        m_pixels[i + 3] = color.a;
    }
}

void Texture::DropPixels()
{
    // Dropping a pending maker too keeps a later access from bringing the pixels back.
    m_maker = nullptr;
    // The temporary takes the old storage and frees it at the end of the statement.
    PixelBuffer().swap(m_pixels);
}

RenderTexture::RenderTexture(int width, int height, int depthBits) : Texture(width, height), m_depthBits(depthBits)
{
    if (depthBits != 0 && depthBits != 16 && depthBits != 24 && depthBits != 32)
    {
        throw std::invalid_argument("Render target depth of " + std::to_string(depthBits)
                                    + " bits is not supported (0, 16, 24 or 32)");
    }
}

RenderTexture::~RenderTexture()
{
    if (g_activeTarget == this)
    {
        g_activeTarget = nullptr;
    }
}

void RenderTexture::Release()
{
    m_released = true;
    DropPixels();
    if (g_activeTarget == this)
    {
        g_activeTarget = nullptr;
    }
}

void RenderTexture::Clear(const Color32& color)
{
    if (!m_released)
    {
        Fill(color);
    }
}

RenderTexture* RenderTexture::Active()
{
    return g_activeTarget;
}

void RenderTexture::SetActive(RenderTexture* target)
{
    // A refused target also deactivates the previous one, so later reads fail instead of using the
    // wrong image.
    if (target != nullptr && !target->IsCreated())
    {
        Log::Error("A released render target cannot be made the active one");
        target = nullptr;
    }
    g_activeTarget = target;
}

Texture2D::Texture2D(int width, int height) : Texture(width, height)
{
}

Texture2D::Texture2D(int width, int height, PixelMaker maker) : Texture(width, height, std::move(maker))
{
}

bool Texture2D::ReadPixels(const RectInt& source, int destX, int destY)
{
    RenderTexture* target = RenderTexture::Active();
    if (target == nullptr)
    {
        Log::Error("ReadPixels: no active render target to read from");
        return false;
    }
    auto fits = [](int x, int y, int w, int h, int width, int height) {
        // Subtracting instead of adding avoids overflow with large x or y: width 100 and w 30
        // allow x up to 70. An empty rectangle fits and copies nothing.
        return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x <= width - w && y <= height - h;
    };
    if (!fits(source.x, source.y, source.width, source.height, target->Width(), target->Height())
        || !fits(destX, destY, source.width, source.height, Width(), Height()))
    {
        Log::Error("ReadPixels: rectangle " + std::to_string(source.x) + ", " + std::to_string(source.y) + " of "
                   + SizeText(source.width, source.height) + " at " + std::to_string(destX) + ", "
                   + std::to_string(destY) + " does not fit the target (" + SizeText(target->Width(), target->Height())
                   + ") and the texture (" + SizeText(Width(), Height()) + ")");
        return false;
    }
    const PixelBuffer& from = target->Pixels();
    const std::span<uint8_t> to = MutablePixels();
    size_t rowBytes = static_cast<size_t>(source.width) * 4;
    for (int row = 0; row < source.height; ++row)
    {
        // The two images may differ in width, so each row gets its own offset on both sides.
        size_t fromOffset = (static_cast<size_t>(source.y + row) * static_cast<size_t>(target->Width())
                             + static_cast<size_t>(source.x)) * 4;
        size_t toOffset = (static_cast<size_t>(destY + row) * static_cast<size_t>(Width()) + static_cast<size_t>(destX)) * 4;
        std::memcpy(to.data() + toOffset, from.data() + fromOffset, rowBytes);
    }
    return true;
}

bool Texture2D::SetPixelData(const std::vector<uint8_t>& rgba)
{
    // Only an exact match is taken, 16 bytes for a 2 x 2 texture; otherwise the pixels stay as
    // they were.
    if (rgba.size() != Pixels().size())
    {
        return false;
    }
    std::copy(rgba.begin(), rgba.end(), MutablePixels().begin());
    return true;
}

void Texture2D::Apply()
{
    // Changes no pixels. ReadPixels and SetPixelData do not call it, so the caller does so after
    // writing.
    ++m_appliedRevision;
}

} // namespace Platform
