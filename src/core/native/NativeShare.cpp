/*
 * Passes share requests on to AndroidNativeShare and returns its results unchanged; a picture is
 * first encoded into JPEG bytes.
 */
#include "core/native/NativeShare.h"

#include "core/native/AndroidNativeShare.h"

#include "platform/ImageEncoding.h"
#include "platform/Log.h"

namespace Core::Native
{

bool NativeShare::PostUrl(const std::string& url, const std::string& message)
{
    return AndroidNativeShare::PostUrl(url, message);
}

bool NativeShare::PostImage(const std::string& url, const Platform::Texture& image)
{
    std::vector<uint8_t> encJpgImage = Platform::ImageEncoding::EncodeJpeg(image);
    // An empty result means the encoding failed, so the call ends before the plug-in is asked to
    // share a picture without content.
    if (encJpgImage.empty())
    {
        Platform::Log::Error("Share of a picture failed: the picture cannot be encoded");
        return false;
    }
    return AndroidNativeShare::PostImage(url, encJpgImage);
}

int NativeShare::DeleteOldSharedImages()
{
    return AndroidNativeShare::DeleteOldSharedImages();
}

} // namespace Core::Native
