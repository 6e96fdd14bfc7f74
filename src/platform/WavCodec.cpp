/*
 * Reads and writes WAV files holding 16-bit PCM. Locate does all the checking: it walks the
 * chunks, validates the format and reports where the samples lie without copying them. Decode
 * builds on it and only converts the bytes found there into samples, so both accept exactly the
 * same files. Encode goes the other way and writes a fixed 44-byte header followed by the samples.
 */
#include "platform/WavCodec.h"

#include <cstring>

namespace Platform
{

namespace
{

constexpr uint16_t FORMAT_PCM = 1;
constexpr uint16_t FORMAT_EXTENSIBLE = 0xFFFE;
// Format, channels, rate, byte rate, block size and bits: 2 + 2 + 4 + 4 + 2 + 2 bytes.
constexpr size_t FMT_MIN_SIZE = 16;
// The extensible form carries the real format in the first two bytes of its sub-format id,
// 24 bytes into the chunk.
constexpr size_t FMT_EXTENSIBLE_SIZE = 40;
constexpr size_t SUBFORMAT_OFFSET = 24;

// Little-endian, built from single bytes, so neither the host's byte order nor the alignment of p
// matters: 0x44 0xAC gives 0xAC44, which is 44100.
uint16_t Read16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Read32(const uint8_t* p)
{
    // Widened before shifting, since a top byte of 0x80 or more does not fit a signed 32-bit int
    // once shifted by 24.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}

void Put16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        out.push_back(static_cast<uint8_t>((value >> shift) & 0xFF));
    }
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    // Byte by byte: gcc 12 mistakes a range insert after reserve() for an overflow.
    for (int i = 0; i < 4; ++i)
    {
        out.push_back(static_cast<uint8_t>(tag[i]));
    }
}

bool Fail(std::string& error, const std::string& why)
{
    error = why;
    return false;
}

} // namespace

// Walks the chunks from byte 12 up to the first "data" chunk. The layout is filled in only after
// the last check, so a failure leaves it at its defaults.
bool WavCodec::Locate(const uint8_t* data, size_t size, WavLayout& out, std::string& error)
{
    out = WavLayout();
    error.clear();
    if (data == nullptr || size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
    {
        return Fail(error, "not a RIFF/WAVE file");
    }
    // The RIFF size is often wrong in files written by streaming tools; the chunks are checked
    // against the bytes there really are instead.
    size_t at = 12;
    bool haveFormat = false;
    int channels = 0;
    const uint8_t* samples = nullptr;
    size_t sampleBytes = 0;
    // Fewer than 8 bytes cannot hold a chunk header and are ignored. This also ends the walk when
    // the padding of an odd last chunk would lie past the end.
    while (at + 8 <= size)
    {
        const uint8_t* chunk = data + at;
        const size_t chunkSize = Read32(chunk + 4);
        const size_t bodyStart = at + 8;
        // Compared by subtraction: bodyStart is at most size here, so nothing wraps, whereas
        // bodyStart + chunkSize could where size_t has 32 bits.
        if (chunkSize > size - bodyStart)
        {
            return Fail(error, "truncated file: the '" + std::string(reinterpret_cast<const char*>(chunk), 4)
                                   + "' chunk runs past its end");
        }
        const uint8_t* body = data + bodyStart;
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            if (chunkSize < FMT_MIN_SIZE)
            {
                return Fail(error, "the 'fmt ' chunk is too short");
            }
            uint16_t format = Read16(body);
            if (format == FORMAT_EXTENSIBLE)
            {
                if (chunkSize < FMT_EXTENSIBLE_SIZE)
                {
                    return Fail(error, "the extensible 'fmt ' chunk is too short");
                }
                format = Read16(body + SUBFORMAT_OFFSET);
            }
            channels = Read16(body + 2);
            const uint32_t rate = Read32(body + 4);
            const uint16_t blockAlign = Read16(body + 12);
            const uint16_t bits = Read16(body + 14);
            if (format != FORMAT_PCM || bits != 16)
            {
                return Fail(error, "unsupported encoding (format " + std::to_string(format) + ", " + std::to_string(bits)
                                       + " bits): only 16-bit PCM is played");
            }
            if (channels != 1 && channels != 2)
            {
                return Fail(error, "unsupported channel count " + std::to_string(channels));
            }
            if (rate != static_cast<uint32_t>(SAMPLE_RATE))
            {
                return Fail(error, "unsupported sample rate " + std::to_string(rate) + " Hz: only "
                                       + std::to_string(SAMPLE_RATE) + " Hz is played");
            }
            // A frame must be 2 bytes per channel, 4 in stereo: the frame count below and the loop
            // in Decode rely on samples packed without gaps.
            if (blockAlign != channels * 2)
            {
                return Fail(error, "inconsistent block size " + std::to_string(blockAlign));
            }
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
            {
                return Fail(error, "the 'data' chunk comes before the 'fmt ' chunk");
            }
            samples = body;
            sampleBytes = chunkSize;
            // The first "data" chunk settles the matter; whatever follows it is not looked at.
            break;
        }
        // Chunks are padded to an even size.
        at = bodyStart + chunkSize + (chunkSize & 1);
    }
    if (!haveFormat)
    {
        return Fail(error, "no 'fmt ' chunk");
    }
    if (samples == nullptr)
    {
        return Fail(error, "no 'data' chunk");
    }
    const size_t frameBytes = static_cast<size_t>(channels) * 2;
    // In stereo, for example, 10 bytes would be two frames and half of a third.
    if (sampleBytes % frameBytes != 0)
    {
        return Fail(error, "the 'data' chunk ends inside a sample frame");
    }
    const size_t frames = sampleBytes / frameBytes;
    // The limit is 600 s * 44100 = 26,460,000 frames. Decode allocates only after this check, so
    // it bounds that memory too.
    if (frames > MAX_FRAMES)
    {
        return Fail(error, "the sound is longer than " + std::to_string(MAX_FRAMES / SAMPLE_RATE) + " seconds");
    }
    out.channels = channels;
    out.offset = static_cast<size_t>(samples - data);
    out.frames = frames;
    return true;
}

bool WavCodec::Decode(const uint8_t* data, size_t size, PcmSound& out, std::string& error)
{
    out = PcmSound();
    WavLayout layout;
    if (!Locate(data, size, layout, error))
    {
        return false;
    }
    const uint8_t* samples = data + layout.offset;
    out.channels = layout.channels;
    out.sampleRate = SAMPLE_RATE;
    out.samples.resize(layout.frames * static_cast<size_t>(layout.channels));
    for (size_t i = 0; i < out.samples.size(); ++i)
    {
        // The cast restores the sign: the bytes 0xFF 0xFF read as 65535 and become -1.
        out.samples[i] = static_cast<int16_t>(Read16(samples + i * 2));
    }
    return true;
}

bool WavCodec::Decode(const std::vector<uint8_t>& bytes, PcmSound& out, std::string& error)
{
    return Decode(bytes.data(), bytes.size(), out, error);
}

// Rate and channel count are written as given, so only a mono or stereo sound at 44 100 Hz can be
// read back by Decode. Two-byte samples always make an even chunk, so no padding byte is needed.
std::vector<uint8_t> WavCodec::Encode(const PcmSound& sound)
{
    const uint16_t channels = static_cast<uint16_t>(sound.channels);
    const uint32_t dataBytes = static_cast<uint32_t>(sound.samples.size() * 2);
    std::vector<uint8_t> out;
    // The header takes 12 bytes for RIFF and WAVE, 8 + 16 for the "fmt " chunk and 8 for the head
    // of the "data" chunk.
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, FORMAT_PCM);
    Put16(out, channels);
    Put32(out, static_cast<uint32_t>(sound.sampleRate));
    // Bytes per second: 44100 * 2 * 2 = 176,400 in stereo.
    Put32(out, static_cast<uint32_t>(sound.sampleRate) * channels * 2);
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (int16_t sample : sound.samples)
    {
        Put16(out, static_cast<uint16_t>(sample));
    }
    return out;
}

} // namespace Platform
