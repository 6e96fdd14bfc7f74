#include "platform/GZip.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <new>
#include <stdexcept>

namespace Platform
{

namespace
{

// Window bits for a gzip wrapper (not zlib, not raw deflate, not auto-detected).
constexpr int GZIP_WINDOW_BITS = 15 + 16;
constexpr int MEMORY_LEVEL = 8;
// zlib counts in uInt; larger inputs are fed in pieces of this size.
constexpr size_t CHUNK_LIMIT = 1u << 30;
constexpr size_t OUTPUT_STEP = 64u * 1024u;

} // namespace

std::string GZip::Compress(std::string_view bytes, int level)
{
    z_stream stream{};
    int rc = deflateInit2(&stream, level, Z_DEFLATED, GZIP_WINDOW_BITS, MEMORY_LEVEL, Z_DEFAULT_STRATEGY);
    if (rc == Z_MEM_ERROR)
    {
        throw std::bad_alloc();
    }
    if (rc != Z_OK)
    {
        throw std::invalid_argument("GZip::Compress: compression level " + std::to_string(level) +
                                    " is not between -1 and 9");
    }

    std::string out;
    // The bound is exact for one call; keep it for inputs zlib can size in one go.
    if (bytes.size() <= CHUNK_LIMIT)
    {
        out.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
    }
    else
    {
        out.resize(bytes.size() / 2 + OUTPUT_STEP);
    }

    size_t consumed = 0;
    size_t produced = 0;
    rc = Z_OK;
    while (rc != Z_STREAM_END)
    {
        size_t inputLeft = bytes.size() - consumed;
        size_t inputNow = std::min(inputLeft, CHUNK_LIMIT);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + consumed));
        stream.avail_in = static_cast<uInt>(inputNow);
        if (produced == out.size())
        {
            out.resize(out.size() + std::max(OUTPUT_STEP, out.size() / 2));
        }
        size_t outputNow = std::min(out.size() - produced, CHUNK_LIMIT);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(outputNow);

        int flush = inputNow == inputLeft ? Z_FINISH : Z_NO_FLUSH;
        rc = deflate(&stream, flush);
        consumed += inputNow - stream.avail_in;
        produced += outputNow - stream.avail_out;
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
        {
            deflateEnd(&stream);
            throw std::runtime_error("GZip::Compress: deflate failed");
        }
    }
    deflateEnd(&stream);
    out.resize(produced);
    return out;
}

std::optional<std::string> GZip::Decompress(std::string_view member, size_t maxOutput)
{
    z_stream stream{};
    int rc = inflateInit2(&stream, GZIP_WINDOW_BITS);
    if (rc == Z_MEM_ERROR)
    {
        throw std::bad_alloc();
    }
    if (rc != Z_OK)
    {
        return std::nullopt;
    }

    std::string out;
    size_t consumed = 0;
    size_t produced = 0;
    bool ok = false;
    while (true)
    {
        size_t inputNow = std::min(member.size() - consumed, CHUNK_LIMIT);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(member.data() + consumed));
        stream.avail_in = static_cast<uInt>(inputNow);
        if (produced == out.size())
        {
            if (out.size() > maxOutput)
            {
                break;
            }
            // One byte past the limit tells a content of exactly maxOutput bytes from a longer one.
            size_t grown = std::max(OUTPUT_STEP, out.size());
            out.resize(std::min(out.size() + grown, maxOutput + 1));
        }
        size_t outputNow = std::min(out.size() - produced, CHUNK_LIMIT);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(outputNow);

        rc = inflate(&stream, Z_NO_FLUSH);
        size_t usedIn = inputNow - stream.avail_in;
        size_t usedOut = outputNow - stream.avail_out;
        consumed += usedIn;
        produced += usedOut;
        if (produced > maxOutput)
        {
            break;
        }
        if (rc == Z_STREAM_END)
        {
            // The trailer's checksum and length were checked by zlib; nothing may follow.
            ok = consumed == member.size();
            break;
        }
        if (rc == Z_BUF_ERROR)
        {
            // No progress possible: either the input ran out (cut short) or more room is needed.
            if (consumed == member.size())
            {
                break;
            }
            if (usedIn == 0 && usedOut == 0 && stream.avail_out != 0)
            {
                break;
            }
            continue;
        }
        if (rc != Z_OK)
        {
            // Z_DATA_ERROR (bad header, corrupt data, checksum), Z_NEED_DICT, Z_MEM_ERROR.
            if (rc == Z_MEM_ERROR)
            {
                inflateEnd(&stream);
                throw std::bad_alloc();
            }
            break;
        }
        if (usedIn == 0 && usedOut == 0 && consumed == member.size())
        {
            // Input exhausted without the end of the member.
            break;
        }
    }
    inflateEnd(&stream);
    if (!ok)
    {
        return std::nullopt;
    }
    out.resize(produced);
    return out;
}

} // namespace Platform
