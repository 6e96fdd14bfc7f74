/*
 * Packs snapshot payloads into a length-prefixed gzip frame, unpacks them with checks, and reads
 * and replaces the files that hold them. Unpacking reports bad input as an empty optional, while
 * writing throws with the system's reason. A new snapshot is completed under a temporary name
 * before renames put it in place, so a reader opening the newest file doesn't meet a half-written
 * one.
 */
#include "backend/CacheSnapshotFile.h"

#include "core/utils/GZip.h"

#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace Grovik
{

namespace
{

// Reads errno, so it must run before any other call that may change it.
std::string SystemError(const std::string& what, const std::filesystem::path& file)
{
    return what + " " + file.string() + ": " + std::strerror(errno);
}

// Flushes the folder's entries, which hold the renames; a failure here is ignored, as the file
// itself is already in place.
void SyncFolder(const std::filesystem::path& folder)
{
    int handle = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (handle >= 0)
    {
        ::fsync(handle);
        ::close(handle);
    }
}

} // namespace

std::string CacheSnapshotFile::Frame(std::string_view payload)
{
    if (payload.size() > static_cast<size_t>(MAX_PAYLOAD))
    {
        throw std::length_error("snapshot payload of " + std::to_string(payload.size()) + " bytes is too large");
    }
    // The length goes first, lowest byte first, whatever the machine's byte order: 1000 bytes give
    // e8 03 00 00.
    const uint32_t length = static_cast<uint32_t>(payload.size());
    std::string framed;
    framed.push_back(static_cast<char>(length & 0xff));
    framed.push_back(static_cast<char>((length >> 8) & 0xff));
    framed.push_back(static_cast<char>((length >> 16) & 0xff));
    framed.push_back(static_cast<char>((length >> 24) & 0xff));
    framed += Core::Utils::GZip::Compress(payload);
    return framed;
}

// The returned text is a view into the payload's own buffer, so it is valid only as long as that
// buffer lives.
std::optional<CacheSnapshotFile::Payload> CacheSnapshotFile::UnframeInPlace(std::string_view bytes)
{
    if (bytes.size() < 4)
    {
        return std::nullopt;
    }
    const auto* raw = reinterpret_cast<const unsigned char*>(bytes.data());
    const int32_t length = static_cast<int32_t>(static_cast<uint32_t>(raw[0]) | (static_cast<uint32_t>(raw[1]) << 8) |
                                                (static_cast<uint32_t>(raw[2]) << 16) |
                                                (static_cast<uint32_t>(raw[3]) << 24));
    // Kept in 64 bits so that the ratio limit below cannot overflow. That limit ties the claimed
    // length to the compressed size before any memory is taken for it. A prefix with its top bit
    // set reads as negative and is refused as well.
    const int64_t compressed = static_cast<int64_t>(bytes.size()) - 4;
    if (length <= 0 || length > MAX_PAYLOAD || length > compressed * MAX_RATIO + RATIO_SLACK)
    {
        return std::nullopt;
    }

    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
    {
        return std::nullopt;
    }
    // Inflated straight into a buffer that is not cleared first: it is written before it is read.
    Payload payload{std::unique_ptr<char[]>(new char[static_cast<size_t>(length)]), {}};
    stream.next_in = const_cast<Bytef*>(raw + 4);
    stream.avail_in = static_cast<uInt>(compressed);
    stream.next_out = reinterpret_cast<Bytef*>(payload.buffer.get());
    stream.avail_out = static_cast<uInt>(length);
    int status = Z_OK;
    // Stops when the buffer is full or at the first status other than Z_OK: the end of the stream,
    // corrupt data, or input that ran out.
    while (stream.avail_out > 0)
    {
        status = inflate(&stream, Z_NO_FLUSH);
        if (status != Z_OK)
        {
            break;
        }
    }
    size_t produced = static_cast<size_t>(length) - stream.avail_out;
    inflateEnd(&stream);
    // Full: L bytes inflated (anything after them is not read). Ended early: the member ended
    // cleanly and the rest is padding. Anything else is cut short or corrupt.
    const bool full = stream.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END);
    const bool endedEarly = status == Z_STREAM_END;
    if (!full && !endedEarly)
    {
        return std::nullopt;
    }
    // Looks only at bytes inflate wrote, as the rest of the buffer is uninitialised. Trailing zero
    // bytes are dropped as padding: with a length of 10, 8 bytes produced and the last one zero,
    // the text has 7 bytes. A payload of zeros alone gives an empty text, not a failure.
    while (produced > 0 && payload.buffer[produced - 1] == '\0')
    {
        --produced;
    }
    payload.text = std::string_view(payload.buffer.get(), produced);
    return payload;
}

std::optional<std::string> CacheSnapshotFile::Unframe(std::string_view bytes)
{
    std::optional<Payload> payload = UnframeInPlace(bytes);
    if (!payload)
    {
        return std::nullopt;
    }
    // Copied, because the buffer is released with the payload on return.
    return std::string(payload->text);
}

std::optional<std::string> CacheSnapshotFile::ReadFile(const std::filesystem::path& file)
{
    const int handle = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
    {
        return std::nullopt;
    }
    // Sized once from the file, then read on to its end (it may have grown meanwhile).
    struct stat info{};
    std::string bytes;
    // Without a usable size the string stays empty and everything is read through the small
    // buffer.
    if (::fstat(handle, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    {
        bytes.resize(static_cast<size_t>(info.st_size));
    }
    size_t used = 0;
    char more[4096];
    for (;;)
    {
        // Fills the sized part first, then appends. If a file of 5000 bytes grows by 100, the
        // first 5000 go straight into the string and the other 100 through the small buffer; a
        // read of 0 ends the loop.
        const bool sized = used < bytes.size();
        const ssize_t count = sized ? ::read(handle, bytes.data() + used, bytes.size() - used) : ::read(handle, more, sizeof(more));
        if (count < 0)
        {
            // A signal interrupted the read before any data came, so it is tried again.
            if (errno == EINTR)
            {
                continue;
            }
            ::close(handle);
            return std::nullopt;
        }
        if (count == 0)
        {
            break;
        }
        if (!sized)
        {
            bytes.append(more, static_cast<size_t>(count));
        }
        used += static_cast<size_t>(count);
    }
    ::close(handle);
    // Cuts off the unfilled tail if the file turned out shorter than its reported size.
    bytes.resize(used);
    return bytes;
}

std::optional<CacheSnapshotFile::FileIdentity> CacheSnapshotFile::Identify(const std::filesystem::path& file)
{
    struct stat info{};
    if (::stat(file.c_str(), &info) != 0)
    {
        return std::nullopt;
    }
    FileIdentity identity;
    identity.device = static_cast<uint64_t>(info.st_dev);
    identity.inode = static_cast<uint64_t>(info.st_ino);
    identity.size = static_cast<int64_t>(info.st_size);
    // Seconds and nanoseconds in one number: 2 s and 5 ns give 2000000005.
    identity.modifiedNanoseconds = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return identity;
}

// The order matters: write and flush the temporary file, move the newest one aside if asked, then
// rename the temporary one into place. Each failure removes the temporary file and throws.
void CacheSnapshotFile::WriteRotated(const std::filesystem::path& folder, std::string_view framed, bool rotate)
{
    const std::filesystem::path temporary = folder / TEMPORARY_FILE;
    const std::filesystem::path newest = folder / NEWEST_FILE;
    const std::filesystem::path previous = folder / PREVIOUS_FILE;

    // Truncates what an interrupted run may have left, and gives a newly created file access for
    // its owner only.
    int handle = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (handle < 0)
    {
        throw std::runtime_error(SystemError("cannot create", temporary));
    }
    size_t written = 0;
    // A write may take only part of the data, so it goes on from where the last one ended.
    while (written < framed.size())
    {
        const ssize_t count = ::write(handle, framed.data() + written, framed.size() - written);
        if (count < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            // The reason is built before the clean-up, since close and unlink may overwrite errno.
            const std::string reason = SystemError("cannot write", temporary);
            ::close(handle);
            ::unlink(temporary.c_str());
            throw std::runtime_error(reason);
        }
        written += static_cast<size_t>(count);
    }
    // Flushed before the renames, or a power loss could leave the final name on a file whose data
    // never reached the disk.
    if (::fsync(handle) != 0)
    {
        const std::string reason = SystemError("cannot flush", temporary);
        ::close(handle);
        ::unlink(temporary.c_str());
        throw std::runtime_error(reason);
    }
    ::close(handle);

    struct stat info{};
    // On a first save there is no newest file, so nothing is rotated. Without rotation the
    // previous file is left alone and the newest one is simply replaced.
    if (rotate && ::stat(newest.c_str(), &info) == 0 && ::rename(newest.c_str(), previous.c_str()) != 0)
    {
        const std::string reason = SystemError("cannot rotate", newest);
        ::unlink(temporary.c_str());
        throw std::runtime_error(reason);
    }
    // Replaces an existing newest file in one step. If it fails after a rotation, the last good
    // content is under PREVIOUS_FILE.
    if (::rename(temporary.c_str(), newest.c_str()) != 0)
    {
        const std::string reason = SystemError("cannot move into place", newest);
        ::unlink(temporary.c_str());
        throw std::runtime_error(reason);
    }
    SyncFolder(folder);
}

} // namespace Grovik
