#pragma once

#include "core/native/AndroidNativeShare.h"

#include "platform/ImageDecoding.h"
#include "platform/NativeBridge.h"
#include "platform/Texture.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// The pictures the game handed to the share plug-in, as the plug-in would find them.
namespace SharedPictures
{

struct Shared
{
    std::string link;
    std::string file;
};

// Every picture share asked of the plug-in so far, in order.
inline std::vector<Shared> Calls()
{
    std::vector<Shared> shared;
    for (const Platform::NativeCall& call : Platform::NativeBridge::Calls())
    {
        if (call.className == Core::Native::AndroidNativeShare::SHARING_CLASS &&
            call.method == Core::Native::AndroidNativeShare::POST_IMAGE_METHOD)
        {
            shared.push_back({std::get<std::string>(call.args.at(1)), std::get<std::string>(call.args.at(2))});
        }
    }
    return shared;
}

// The shared file decoded; null when it is missing or no picture.
inline std::shared_ptr<Platform::Texture2D> Read(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Platform::ImageDecoding::Decode(bytes).texture;
}

} // namespace SharedPictures
