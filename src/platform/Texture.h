#pragma once

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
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

    // Width * height * 4 bytes: r, g, b, a of each pixel, bottom row first.
    const std::vector<uint8_t>& Pixels() const { return m_pixels; }
    // A transparent black pixel outside the image.
    Color32 GetPixel(int x, int y) const;
    // Ignored outside the image.
    void SetPixel(int x, int y, const Color32& color);
    void Fill(const Color32& color);

protected:
    // Throws std::invalid_argument unless 1 <= width, height <= MAX_SIZE.
    Texture(int width, int height);
    std::vector<uint8_t>& MutablePixels() { return m_pixels; }
    void DropPixels();

private:
    int m_width;
    int m_height;
    std::vector<uint8_t> m_pixels;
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
