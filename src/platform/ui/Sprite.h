#pragma once

#include "platform/ui/UIGeometry.h"

#include <memory>
#include <string>

namespace Platform
{

class Texture2D;

// A picture for images: a texture and the part of it shown (in pixels, the whole texture by
// default).
struct Sprite
{
    std::shared_ptr<Texture2D> texture;
    UIRect rect;

    // The whole texture as a sprite; null for a null texture.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture2D> texture);
    // Decodes the packaged PNG (or JPEG) at that asset path. Null, with one line in the log,
    // when the file is missing, does not decode or is larger than the decoder allows.
    static std::shared_ptr<Sprite> Load(const std::string& assetPath);
    // The same from the file's bytes; name says what they are in the log line.
    static std::shared_ptr<Sprite> Decode(const std::string& bytes, const std::string& name);
};

} // namespace Platform
