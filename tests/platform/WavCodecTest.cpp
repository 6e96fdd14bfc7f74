/*
 * Tests the WAV codec by encoding short sounds and reading them back, both as decoded samples and
 * as a position inside the file. Unusual and damaged files are made by patching or splicing the
 * bytes of a freshly encoded one, so each differs from a good file in a known way. The patch
 * offsets hold only for the plain 44-byte header that Encode writes.
 */
#include "platform/WavCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Platform;

namespace
{

// Samples are interleaved, so with two channels each pair is one frame. The sample rate keeps the
// default of PcmSound.
PcmSound Sound(int channels, std::vector<int16_t> samples)
{
    PcmSound sound;
    sound.channels = channels;
    sound.samples = std::move(samples);
    return sound;
}

// WAV numbers are stored low byte first: 0xFFFE becomes FE FF. The bytes must already exist, as
// nothing is resized here.
void Set16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

void Set32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>((value >> (8 * i)) & 0xFF);
    }
}

// Offsets in a canonical file: the "fmt " body starts at 20, the "data" chunk at 36.
constexpr size_t FORMAT_TAG = 20;
constexpr size_t CHANNELS = 22;
constexpr size_t RATE = 24;
constexpr size_t BLOCK_ALIGN = 32;
constexpr size_t BITS = 34;
// The chunk's size field follows its four-letter id, at 40, and the samples start at 44.
constexpr size_t DATA_CHUNK = 36;

} // namespace

TEST(WavCodecTest, MonoAndStereoSurviveARoundTrip)
{
    // The mono case includes both ends of the 16-bit range. Its six samples make 44 + 12 = 56
    // bytes; the stereo case has four samples, so 52 bytes and two frames.
    for (const PcmSound& sound : {Sound(1, {0, 1, -1, 32767, -32768, 1234}), Sound(2, {5, -5, 300, -300})})
    {
        const std::vector<uint8_t> bytes = WavCodec::Encode(sound);
        EXPECT_EQ(bytes.size(), 44 + sound.samples.size() * 2);
        PcmSound decoded;
        std::string error;
        ASSERT_TRUE(WavCodec::Decode(bytes, decoded, error)) << error;
        EXPECT_EQ(decoded.channels, sound.channels);
        EXPECT_EQ(decoded.sampleRate, 44100);
        EXPECT_EQ(decoded.samples, sound.samples);
        EXPECT_EQ(decoded.Frames(), sound.samples.size() / static_cast<size_t>(sound.channels));
    }
}

TEST(WavCodecTest, OtherChunksAreSkippedAndTheExtensibleFormOfPcmIsRead)
{
    const std::vector<uint8_t> plain = WavCodec::Encode(Sound(1, {7, 8, 9}));

    // A "LIST" chunk of odd size (padded) between "fmt " and "data".
    std::vector<uint8_t> withList(plain.begin(), plain.begin() + DATA_CHUNK);
    // The size field says 3 although four bytes follow, because padding is not counted. A reader
    // that skipped only 3 would look for the next chunk one byte too early.
    const char list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Byte by byte: gcc 12 mistakes a range insert here for an overflow.
    for (char byte : list)
    {
        withList.push_back(static_cast<uint8_t>(byte));
    }
    withList.insert(withList.end(), plain.begin() + DATA_CHUNK, plain.end());

    // The extensible "fmt " chunk: 40 bytes, the real format in its sub-format id.
    std::vector<uint8_t> extensible(plain.begin(), plain.begin() + FORMAT_TAG);
    std::vector<uint8_t> body(plain.begin() + FORMAT_TAG, plain.begin() + DATA_CHUNK);
    // 0xFFFE marks the extensible form, so the reader has to take the format from the sub-format
    // id instead.
    Set16(body, 0, 0xFFFE);
    body.resize(40, 0);
    // The count of extra bytes after this field: 18 + 22 = 40. The sub-format id begins at 24, and
    // its first two bytes hold 1 for PCM.
    Set16(body, 16, 22);
    Set16(body, 24, 1);
    // The chunk's size field must grow along with the body, or the reader would look for the next
    // chunk inside it.
    Set32(extensible, 16, 40);
    extensible.insert(extensible.end(), body.begin(), body.end());
    extensible.insert(extensible.end(), plain.begin() + DATA_CHUNK, plain.end());

    struct Case
    {
        const char* name;
        const std::vector<uint8_t>& bytes;
        size_t samplesAt;
    };
    // The offsets follow from the splices: 44 + 12 bytes of LIST chunk is 56, and 44 + 24 bytes of
    // longer format body is 68.
    for (const Case& c : {Case{"plain", plain, 44}, Case{"with a LIST chunk", withList, 56}, Case{"extensible", extensible, 68}})
    {
        SCOPED_TRACE(c.name);
        PcmSound decoded;
        std::string error;
        ASSERT_TRUE(WavCodec::Decode(c.bytes, decoded, error)) << error;
        EXPECT_EQ(decoded.samples, (std::vector<int16_t>{7, 8, 9}));
        // Where the samples lie, for playing them in place.
        WavLayout layout;
        ASSERT_TRUE(WavCodec::Locate(c.bytes.data(), c.bytes.size(), layout, error)) << error;
        EXPECT_EQ(layout.channels, 1);
        EXPECT_EQ(layout.frames, 3u);
        EXPECT_EQ(layout.offset, c.samplesAt);
        // The low byte of the first sample comes first, so the offset points at a 7.
        EXPECT_EQ(c.bytes[layout.offset], 7);
    }
}

TEST(WavCodecTest, DamagedOrUnsupportedFilesFailWithAReason)
{
    const std::vector<uint8_t> good = WavCodec::Encode(Sound(2, {1, 2, 3, 4, 5, 6}));
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    // Works on a copy, so that damage from one case does not reach the next.
    auto changed = [&](auto change) {
        std::vector<uint8_t> bytes = good;
        change(bytes);
        return bytes;
    };
    // Each reason is a part of the expected message, so a file refused for some other fault fails
    // the test too.
    const std::vector<Case> cases = {
        {"empty", {}, "not a RIFF/WAVE"},
        {"text", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "not a RIFF/WAVE"},
        {"truncated samples", std::vector<uint8_t>(good.begin(), good.end() - 3), "truncated"},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 12), "no 'fmt '"},
        {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + DATA_CHUNK), "no 'data'"},
        {"8-bit", changed([](auto& b) { Set16(b, BITS, 8); }), "16-bit PCM"},
        {"float samples", changed([](auto& b) { Set16(b, FORMAT_TAG, 3); }), "16-bit PCM"},
        {"48 kHz", changed([](auto& b) { Set32(b, RATE, 48000); }), "sample rate 48000"},
        {"six channels", changed([](auto& b) { Set16(b, CHANNELS, 6); }), "channel count 6"},
        {"wrong block size", changed([](auto& b) { Set16(b, BLOCK_ALIGN, 2); }), "block size"},
        {"short fmt chunk", changed([](auto& b) { Set32(b, 16, 8); }), "too short"},
        {"data ends inside a frame", changed([](auto& b) {
             // Leaves 10 bytes of samples and a size field that agrees, so the file is not
             // truncated; but a stereo frame takes 4 bytes and 10 is not a multiple of that.
             b.resize(b.size() - 2);
             Set32(b, DATA_CHUNK + 4, 10);
         }),
         "inside a sample frame"},
        {"data chunk size beyond the file", changed([](auto& b) { Set32(b, DATA_CHUNK + 4, 0xFFFFFFFFu); }), "truncated"},
        {"data before fmt", changed([](auto& b) { std::memcpy(b.data() + 12, "data", 4); }), "before the 'fmt '"},
    };
    for (const Case& c : cases)
    {
        // Starts with a sample in it, so the last check shows that a failed Decode empties its
        // output.
        PcmSound decoded = Sound(1, {1});
        std::string error;
        EXPECT_FALSE(WavCodec::Decode(c.bytes, decoded, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_TRUE(decoded.samples.empty()) << c.what;
    }
}
