#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace Platform
{

// One pixel, 8 bits per channel.
struct Color32
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    bool operator==(const Color32& other) const = default;

    // A colour with channels in [0, 1] (values outside are clamped), rounded to the nearest step.
    static Color32 FromColor(const glm::vec4& color);
};

// A pixel rectangle; x, y is its bottom-left corner.
struct RectInt
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Storage for pixels that starts zeroed without writing the zeros: its memory comes from calloc,
// which hands large blocks out as fresh pages the system zeroes on first touch, so a big image
// of which little is drawn (a glyph page, a render target) costs only what is touched. An
// element made without a value is left as it is, so the buffer must only ever be made at its
// full size and never grown again.
template <class T>
struct ZeroedAllocator
{
    using value_type = T;

    ZeroedAllocator() = default;
    template <class U>
    ZeroedAllocator(const ZeroedAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        void* memory = std::calloc(count, sizeof(T));
        if (memory == nullptr)
        {
            throw std::bad_alloc();
        }
        return static_cast<T*>(memory);
    }
    void deallocate(T* memory, size_t) noexcept { std::free(memory); }

    // Without a value: calloc already zeroed it.
    template <class U>
    void construct(U* place) noexcept
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Args>
    void construct(U* place, Args&&... args)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }

    template <class U>
    bool operator==(const ZeroedAllocator<U>&) const noexcept
    {
        return true;
    }
};

using PixelBuffer = std::vector<uint8_t, ZeroedAllocator<uint8_t>>;

// An image of width x height RGBA pixels, 8 bits per channel, stored row by row from the
// bottom row up (the origin is the bottom-left corner, as on screen).
class Texture
{
public:
    // The largest side a texture may have.
    static constexpr int MAX_SIZE = 16384;

    virtual ~Texture() = default;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    // Width * height * 4 bytes: r, g, b, a of each pixel, bottom row first. Empty once
    // released (a render target).
    const PixelBuffer& Pixels() const
    {
        MakePixels();
        return m_pixels;
    }
    // A transparent black pixel outside the image.
    Color32 GetPixel(int x, int y) const;
    // Ignored outside the image.
    void SetPixel(int x, int y, const Color32& color);
    void Fill(const Color32& color);

    // Writes the pixels of a texture made from a maker: width * height * 4 bytes of
    // transparent black in, the image out.
    using PixelMaker = std::function<void(std::span<uint8_t> rgba, int width, int height)>;

protected:
    // Throws std::invalid_argument unless 1 <= width, height <= MAX_SIZE.
    Texture(int width, int height);
    // The same, with pixels `maker` writes the first time any are read or written; until then
    // the texture holds no pixel memory. The maker runs once, on the thread that first asks.
    Texture(int width, int height, PixelMaker maker);
    std::span<uint8_t> MutablePixels()
    {
        MakePixels();
        return m_pixels;
    }
    void DropPixels();

private:
    void MakePixels() const
    {
        if (m_maker)
        {
            RunMaker();
        }
    }
    void RunMaker() const;

    int m_width;
    int m_height;
    // Made on first use when a maker is set; hence mutable behind the const readers.
    mutable PixelBuffer m_pixels;
    mutable PixelMaker m_maker;
};

// An off-screen render target: a colour image of its size (what a camera renders into) and the
// depth buffer's precision. Released once destroyed: a released target holds no pixels and is
// no longer rendered into or read.
class RenderTexture : public Texture
{
public:
    // Throws std::invalid_argument for a size out of range or a depth other than 0, 16, 24 or 32.
    RenderTexture(int width, int height, int depthBits);
    ~RenderTexture() override;

    int DepthBits() const { return m_depthBits; }
    bool IsCreated() const { return !m_released; }
    // Frees the pixels; the target stays released.
    void Release();
    // Fills the whole colour image (a renderer's clear).
    void Clear(const Color32& color);

    // The target that Texture2D::ReadPixels reads from; none by default. A released or
    // destroyed target stops being the active one.
    static RenderTexture* Active();
    static void SetActive(RenderTexture* target);

private:
    int m_depthBits;
    bool m_released = false;
};

// A texture in memory: written pixel by pixel or read back from the active render target.
class Texture2D : public Texture
{
public:
    // Throws std::invalid_argument for a size out of range. Starts transparent black.
    Texture2D(int width, int height);
    // The same, with the pixels that `maker` writes, made when first read or written (see
    // Texture::PixelMaker): an image that is never drawn costs no pixel memory.
    Texture2D(int width, int height, PixelMaker maker);

    // Copies `source` from the active render target to this texture with its bottom-left
    // corner at destX, destY. Answers false (and logs why) when no target is active or the
    // rectangle does not fit inside both images; nothing is copied then.
    bool ReadPixels(const RectInt& source, int destX, int destY);
    // Replaces every pixel with `rgba` (Width * Height * 4 bytes, bottom row first); false and
    // nothing changed for a buffer of another length.
    bool SetPixelData(const std::vector<uint8_t>& rgba);
    // Marks the pixels written so far as final (a renderer uploads them from here); each call
    // counts as one revision.
    void Apply();
    int AppliedRevision() const { return m_appliedRevision; }

private:
    int m_appliedRevision = 0;
};

} // namespace Platform
