/*
 * Hands links and pictures to the sharing plug-in. Both kinds of share first go through
 * CommonInit, which readies the static plug-in handle and makes a callback object whose name is
 * the first argument of the native call. A picture also needs a file: old pictures are swept, the
 * bytes are written to the data folder, and the path is passed on. When a later step fails, the
 * callback object is destroyed again before the failure reaches the caller.
 */
#include "core/native/AndroidNativeShare.h"

#include "core/utils/StringExtensions.h"

#include "core/Date.h"
#include "core/utils/DateTime.h"

#include "platform/App.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/SceneObject.h"

#include <chrono>
#include <fstream>
#include <system_error>

namespace Core::Native
{

namespace
{

const NativeDelegate::Callback& DoNothing()
{
    static const NativeDelegate::Callback callback = [](const JsonTable*) {};
    return callback;
}

int64_t LastWriteEpochMills(const std::filesystem::path& file, std::error_code& error)
{
    auto written = std::filesystem::last_write_time(file, error);
    if (error)
    {
        return 0;
    }
    // The file clock may count from a different epoch than the system clock, so the time is
    // converted before it can be compared with epoch milliseconds.
    auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
}

std::string TextArgument(const Platform::NativeArgs& args, size_t index)
{
    // A missing argument or one that is not a string becomes empty text, so the log lines below
    // need no checks of their own.
    const std::string* text = index < args.size() ? std::get_if<std::string>(&args[index]) : nullptr;
    return text != nullptr ? *text : std::string();
}

} // namespace

void AndroidNativeShare::RegisterOffDeviceAnswers()
{
    using Platform::NativeArgs;
    using Platform::NativeBridge;
    using Platform::NativeValue;
    // Argument 0 is the callback object's name, so the link is at index 1 and, for pictures, the
    // file path at index 2.
    NativeBridge::SetDefaultResponder(SHARING_CLASS, POST_URL_METHOD, [](const NativeArgs& args) -> NativeValue {
        Platform::Log::Info("No share sheet on this device; link not shared: "
                            + TextArgument(args, 1));
        return {};
    });
    NativeBridge::SetDefaultResponder(SHARING_CLASS, POST_IMAGE_METHOD, [](const NativeArgs& args) -> NativeValue {
        Platform::Log::Info("No share sheet on this device; picture left at "
                            + TextArgument(args, 2));
        return {};
    });
}

std::optional<std::string> AndroidNativeShare::CommonInit()
{
    RegisterOffDeviceAnswers();
    // Each share replaces the previous handle, so no reference to it should be kept from one share
    // to the next.
    s_androidCls = std::make_unique<PluginClass>(SHARING_CLASS);
    NativeDelegate* callback = NativeDelegate::CreateNativeDelegate(DoNothing());
    if (callback == nullptr)
    {
        return std::nullopt;
    }
    return callback->Object()->Name();
}

bool AndroidNativeShare::PostUrl(const std::string& url, const std::string& message)
{
    (void)message;
    std::optional<std::string> callbackName = CommonInit();
    if (!callbackName)
    {
        Platform::Log::Error("Share of a link failed: no free callback object name");
        return false;
    }
    try
    {
        s_androidCls->CallStatic<void>(POST_URL_METHOD, {*callbackName, url});
    }
    catch (...)
    {
        // The object was made for this share alone, so it is removed before the same exception
        // goes on to the caller.
        DiscardCallbackObject(*callbackName);
        throw;
    }
    return true;
}

bool AndroidNativeShare::PostImage(const std::string& url, const std::vector<uint8_t>& encJpgImage)
{
    // Checked before CommonInit, so a share without data leaves no callback object to clean up.
    if (encJpgImage.empty())
    {
        Platform::Log::Error("Share of a picture failed: no picture data");
        return false;
    }
    std::optional<std::string> callbackName = CommonInit();
    if (!callbackName)
    {
        Platform::Log::Error("Share of a picture failed: no free callback object name");
        return false;
    }
    // The sweep's result is not checked: a failure to delete old pictures does not stop the new
    // share.
    DeleteOldSharedImages();
    std::filesystem::path file = Platform::App::DataPath() / SharedImageFileName();
    if (!WriteSharedImage(file, encJpgImage))
    {
        DiscardCallbackObject(*callbackName);
        Platform::Log::Error("Share of a picture failed: cannot write " + file.string());
        return false;
    }
    try
    {
        s_androidCls->CallStatic<void>(POST_IMAGE_METHOD, {*callbackName, url, file.string()});
    }
    catch (...)
    {
        DiscardCallbackObject(*callbackName);
        throw;
    }
    return true;
}

std::string AndroidNativeShare::SharedImageFileName()
{
    Utils::DateTime now = Utils::DateTime::LocalNow();
    using Core::Utils::StringExtensions;
    // Padding keeps the length fixed, which IsSharedImageFileName relies on: 5 March 2024,
    // 09:07:02 gives "2024-03-05-090702.jpg". The two methods must change together, or the sweep
    // stops recognising its own pictures.
    return std::to_string(now.Year()) + "-" + StringExtensions::TwoDigits(now.Month()) + "-" +
           StringExtensions::TwoDigits(now.Day()) + "-" + StringExtensions::TwoDigits(now.Hour()) +
           StringExtensions::TwoDigits(now.Minute()) + StringExtensions::TwoDigits(now.Second()) + ".jpg";
}

bool AndroidNativeShare::IsSharedImageFileName(const std::string& fileName)
{
    // yyyy-MM-dd-HHmmss.jpg
    static constexpr const char* FORM = "dddd-dd-dd-dddddd.jpg";
    static constexpr size_t LENGTH = 21;
    if (fileName.size() != LENGTH)
    {
        return false;
    }
    for (size_t i = 0; i < LENGTH; ++i)
    {
        bool digitWanted = FORM[i] == 'd';
        bool isDigit = fileName[i] >= '0' && fileName[i] <= '9';
        // A 'd' in the form stands for one digit and other characters must match exactly. Ranges
        // are not checked, so "9999-99-99-999999.jpg" passes too.
        if (digitWanted ? !isDigit : fileName[i] != FORM[i])
        {
            return false;
        }
    }
    return true;
}

int AndroidNativeShare::DeleteOldSharedImages()
{
    std::error_code error;
    std::filesystem::path folder = Platform::App::DataPath();
    std::filesystem::directory_iterator it(folder, error);
    if (error)
    {
        return 0;
    }
    int64_t now = Utils::Date::GetEpochTimeMills();
    int deleted = 0;
    for (; it != std::filesystem::directory_iterator(); it.increment(error))
    {
        if (error)
        {
            break;
        }
        const std::filesystem::directory_entry& entry = *it;
        std::error_code entryError;
        // The name test comes first, so other files in the data folder are left alone. The
        // regular-file test follows symbolic links, which is why links are excluded separately.
        if (!IsSharedImageFileName(entry.path().filename().string()) || !entry.is_regular_file(entryError)
            || entry.is_symlink(entryError))
        {
            continue;
        }
        int64_t written = LastWriteEpochMills(entry.path(), entryError);
        // A picture of exactly 600000 ms is kept and one of 600001 ms goes. A write time in the
        // future gives a negative age, so that file stays, as does one whose time cannot be read.
        if (entryError || now - written <= SHARED_IMAGE_MAX_AGE_MS)
        {
            continue;
        }
        // False without an error means the file was already gone, which is neither counted nor
        // logged.
        if (std::filesystem::remove(entry.path(), entryError))
        {
            ++deleted;
        }
        else if (entryError)
        {
            Platform::Log::Warning("Cannot delete old shared picture " + entry.path().string() + ": "
                                   + entryError.message());
        }
    }
    return deleted;
}

bool AndroidNativeShare::WriteSharedImage(const std::filesystem::path& file, const std::vector<uint8_t>& bytes)
{
    // Written beside it first, then moved over it, so a crash never leaves half a picture.
    std::filesystem::path partial = file;
    // The partial file sits in the same folder as the target, so the rename stays within one
    // directory.
    partial += ".part";
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closing flushes the buffered bytes, so the test below also catches errors that only show
        // up then, as well as a failed open. It also releases the file before it is removed or
        // renamed.
        out.close();
        if (!out)
        {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(partial, file, error);
    if (error)
    {
        std::error_code ignored;
        std::filesystem::remove(partial, ignored);
        return false;
    }
    return true;
}

void AndroidNativeShare::DiscardCallbackObject(const std::string& name)
{
    // The object is looked up by name, and if it no longer exists nothing happens.
    if (Platform::SceneObject* object = Platform::Engine::Get().FindObject(name))
    {
        Platform::Engine::Get().Destroy(object);
    }
}

} // namespace Core::Native
