#pragma once

#include "core/native/NativeDelegate.h"
#include "core/native/NativePlugins.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Core::Native
{

// The share sheet of the device, through the sharing plug-in. Each share gets a one-shot
// callback object whose answer is ignored. Pictures are written to the persistent data folder
// as "yyyy-MM-dd-HHmmss.jpg" (local time); pictures of that form older than
// SHARED_IMAGE_MAX_AGE_MS are deleted before each new one is written and at start.
//
// A failed plug-in call throws Platform::NativeCallError to the caller.
class AndroidNativeShare
{
public:
    static constexpr const char* SHARING_CLASS = "com.zembraplugins.nativeshare.Sharing";
    static constexpr const char* POST_URL_METHOD = "PostURL";
    static constexpr const char* POST_IMAGE_METHOD = "PostImage";
    static constexpr int64_t SHARED_IMAGE_MAX_AGE_MS = 10 * 60 * 1000;

    // Shares a link; the message is not passed on. False (logged) when no callback object
    // could be made: nothing is sent then.
    static bool PostUrl(const std::string& url, const std::string& message);
    // Writes the JPEG bytes to the shared picture file and shares it with the link. False
    // (logged) without bytes, without a callback object or when the file cannot be written:
    // nothing is sent then.
    static bool PostImage(const std::string& url, const std::vector<uint8_t>& encJpgImage);

    // Makes the plug-in handle and a callback object; answers the object's name, or nothing
    // when no free name was found.
    static std::optional<std::string> CommonInit();

    // The file name a picture shared now gets.
    static std::string SharedImageFileName();
    static bool IsSharedImageFileName(const std::string& fileName);
    // Deletes shared pictures older than SHARED_IMAGE_MAX_AGE_MS (by their last write) from
    // the data folder; answers how many were deleted.
    static int DeleteOldSharedImages();

    // Installs what the plug-in answers where it does not exist (this build): the share
    // methods accept the call and show nothing. Answers a test installed first are kept.
    static void RegisterOffDeviceAnswers();

private:
    static bool WriteSharedImage(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
    static void DiscardCallbackObject(const std::string& name);

    static inline std::unique_ptr<PluginClass> s_androidCls;
};

} // namespace Core::Native
