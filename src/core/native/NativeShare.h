#pragma once

#include <string>

namespace Platform
{
class Texture;
}

namespace Core::Native
{

// What the game calls to share a link or a picture through the device's share sheet.
class NativeShare
{
public:
    // False (logged) when the share could not be started; a failed plug-in call throws
    // Platform::NativeCallError.
    static bool PostUrl(const std::string& url, const std::string& message);
    // Shares the texture as a JPEG picture (the encoder's default quality) with the link.
    static bool PostImage(const std::string& url, const Platform::Texture& image);
    // Deletes old shared pictures; called once at start.
    static int DeleteOldSharedImages();
};

} // namespace Core::Native
