/*
 * Decodes a video file held in memory into RGBA pictures, scaled to a size limit and stored bottom
 * row first, and its sound into 16-bit PCM. VideoDecoder::Open checks the limits, opens a Stream
 * on the video track and decodes one picture as proof, which the first NextFrame then hands out.
 * Later NextFrame calls pull, scale and flip one picture each until the stream ends, a step fails
 * or the frame limit is reached. DecodeAudio opens a second Stream over the same shared bytes, so
 * reading sound does not move the video position.
 */
#include "platform/VideoDecoder.h"

#include "platform/MediaLibraries.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace Platform
{

namespace
{

constexpr int IO_BUFFER_SIZE = 4096;
// Pictures whose coded size exceeds this are refused before a frame is allocated.
constexpr int MAX_SOURCE_SIDE = 8192;
constexpr double DEFAULT_FRAME_RATE = 25.0;

// The read position of one stream over the file. The bytes are shared, the position is not, so two
// demuxers can read the same file independently.
struct MemoryReader
{
    std::shared_ptr<const std::string> bytes;
    int64_t position = 0;
};

// Read callback for the demuxer. It may return fewer bytes than asked for, and signals the end
// with AVERROR_EOF, as zero is not an end marker here.
int ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    const int64_t left = static_cast<int64_t>(reader->bytes->size()) - reader->position;
    if (left <= 0)
    {
        return AVERROR_EOF;
    }
    const int count = static_cast<int>(std::min<int64_t>(left, size));
    std::memcpy(buffer, reader->bytes->data() + reader->position, static_cast<size_t>(count));
    reader->position += count;
    return count;
}

int64_t Seek(void* opaque, int64_t offset, int whence)
{
    auto* reader = static_cast<MemoryReader*>(opaque);
    const auto size = static_cast<int64_t>(reader->bytes->size());
    // A query for the total size, which must not move the position.
    if (whence == AVSEEK_SIZE)
    {
        return size;
    }
    // The force flag is only a hint combined with the mode, so it is removed before the mode is
    // compared.
    whence &= ~AVSEEK_FORCE;
    int64_t target = offset;
    if (whence == SEEK_CUR)
    {
        target = reader->position + offset;
    }
    else if (whence == SEEK_END)
    {
        target = size + offset;
    }
    else if (whence != SEEK_SET)
    {
        return -1;
    }
    // Seeking exactly to the end is allowed; the next read then reports the end. A refused seek
    // leaves the position as it was.
    if (target < 0 || target > size)
    {
        return -1;
    }
    reader->position = target;
    return target;
}

void QuietLibraries()
{
    // The libraries would print every complaint about a damaged file; the decoder reports its
    // own reasons instead.
    static std::once_flag once;
    std::call_once(once, [] { Media().av_log_set_level(AV_LOG_QUIET); });
}

} // namespace

// One demuxer and decoder over the file's bytes, for one stream.
struct VideoDecoder::Stream
{
    // The I/O context keeps this member's address, so a Stream must stay in place; Open creates it
    // on the heap for that.
    MemoryReader reader;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int index = -1;
    // Set once the decoder has been told that no more packets follow.
    bool flushed = false;

    // Also cleans up a Stream that Open left half built, where later pointers are still null. The
    // format context goes before the I/O context it reads through. With custom I/O, closing the
    // input leaves that context alone, so it is freed here, along with its current buffer, which
    // the library may have replaced since Open.
    ~Stream()
    {
        Media().sws_freeContext(scaler);
        Media().av_packet_free(&packet);
        Media().av_frame_free(&frame);
        Media().avcodec_free_context(&codec);
        Media().avformat_close_input(&format);
        if (io != nullptr)
        {
            Media().av_freep(&io->buffer);
            Media().avio_context_free(&io);
        }
    }

    // Opens the best stream of the given type. On failure it returns null with a reason in
    // `error`, and the partly filled Stream releases what it had acquired.
    static std::unique_ptr<Stream> Open(const std::shared_ptr<const std::string>& bytes, AVMediaType type,
                                        std::string& error)
    {
        auto stream = std::make_unique<Stream>();
        stream->reader.bytes = bytes;
        auto* buffer = static_cast<unsigned char*>(Media().av_malloc(IO_BUFFER_SIZE));
        stream->io = Media().avio_alloc_context(buffer, IO_BUFFER_SIZE, 0, &stream->reader, ReadPacket, nullptr, Seek);
        if (stream->io == nullptr)
        {
            // Without an I/O context nothing else owns the buffer yet.
            Media().av_free(buffer);
            error = "out of memory";
            return nullptr;
        }
        stream->format = Media().avformat_alloc_context();
        stream->format->pb = stream->io;
        stream->format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // On failure the context is freed and set to null.
        if (Media().avformat_open_input(&stream->format, nullptr, nullptr, nullptr) < 0)
        {
            error = "not a media file";
            return nullptr;
        }
        if (Media().avformat_find_stream_info(stream->format, nullptr) < 0)
        {
            error = "no stream information";
            return nullptr;
        }
        const AVCodec* decoder = nullptr;
        // Picks the stream and also a decoder for it; both are needed to go on.
        stream->index = Media().av_find_best_stream(stream->format, type, -1, -1, &decoder, 0);
        if (stream->index < 0 || decoder == nullptr)
        {
            error = type == AVMEDIA_TYPE_VIDEO ? "no video stream" : "no audio stream";
            return nullptr;
        }
        stream->codec = Media().avcodec_alloc_context3(decoder);
        // The codec parameters must be copied in before the codec is opened, as they carry the
        // size, format and extra data it needs.
        if (stream->codec == nullptr ||
            Media().avcodec_parameters_to_context(stream->codec, stream->format->streams[stream->index]->codecpar) < 0 ||
            Media().avcodec_open2(stream->codec, decoder, nullptr) < 0)
        {
            error = "the stream's codec does not open";
            return nullptr;
        }
        stream->frame = Media().av_frame_alloc();
        stream->packet = Media().av_packet_alloc();
        if (stream->frame == nullptr || stream->packet == nullptr)
        {
            error = "out of memory";
            return nullptr;
        }
        return stream;
    }

    // The next decoded frame of the stream into `frame`; false at its end or on an error.
    bool DecodeNext()
    {
        // Asks for a frame first and feeds a packet only when the decoder wants more input,
        // because one packet may yield no frame or several.
        for (;;)
        {
            const int received = Media().avcodec_receive_frame(codec, frame);
            if (received == 0)
            {
                return true;
            }
            // Once flushed, a request for more input cannot be met, so it ends the stream like any
            // other error.
            if (received != AVERROR(EAGAIN) || flushed)
            {
                return false;
            }
            if (Media().av_read_frame(format, packet) < 0)
            {
                // A null packet switches the decoder to draining, so the frames it held back for
                // reordering still come out. A read error is treated the same way as the end of
                // the file.
                Media().avcodec_send_packet(codec, nullptr);
                flushed = true;
                continue;
            }
            // Packets of other streams are dropped, but still need their reference released.
            const bool ours = packet->stream_index == index;
            const int sent = ours ? Media().avcodec_send_packet(codec, packet) : 0;
            Media().av_packet_unref(packet);
            // A damaged packet is skipped and decoding goes on with the next one.
            if (sent < 0 && sent != AVERROR(EAGAIN) && sent != AVERROR_INVALIDDATA)
            {
                return false;
            }
        }
    }
};

// Placed after Stream's definition because destroying the held stream needs the complete type.
VideoDecoder::~VideoDecoder() = default;

// Takes the file's bytes and returns a decoder with its first picture ready, or null with the
// reason in `error` when the caller passed one.
std::unique_ptr<VideoDecoder> VideoDecoder::Open(std::string bytes, const VideoDecoderLimits& limits, std::string* error)
{
    std::string reason;
    auto fail = [&](const std::string& why) -> std::unique_ptr<VideoDecoder> {
        if (error != nullptr)
        {
            *error = why;
        }
        return nullptr;
    };
    if (MediaLibraries::Load(reason) == nullptr)
    {
        return fail(reason);
    }
    QuietLibraries();
    if (bytes.empty())
    {
        return fail("empty file");
    }
    if (bytes.size() > limits.maxFileBytes)
    {
        return fail("file too large");
    }
    std::unique_ptr<VideoDecoder> decoder(new VideoDecoder());
    decoder->m_limits = limits;
    decoder->m_limits.maxSide = std::clamp(limits.maxSide, 1, MAX_SOURCE_SIDE);
    // Shared so that DecodeAudio can later open its own stream without copying the file.
    decoder->m_bytes = std::make_shared<const std::string>(std::move(bytes));
    decoder->m_video = Stream::Open(decoder->m_bytes, AVMEDIA_TYPE_VIDEO, reason);
    if (!decoder->m_video)
    {
        return fail(reason);
    }
    const AVCodecContext* codec = decoder->m_video->codec;
    if (codec->width <= 0 || codec->height <= 0 || codec->width > MAX_SOURCE_SIDE || codec->height > MAX_SOURCE_SIDE)
    {
        return fail("picture size out of range");
    }
    // Shrinks to fit the longer side and never enlarges: 1920 x 1080 with a limit of 512 becomes
    // 512 x 288. A very thin picture keeps at least one pixel per side.
    const double scale = std::min(1.0, static_cast<double>(decoder->m_limits.maxSide) / std::max(codec->width, codec->height));
    decoder->m_width = std::max(1, static_cast<int>(std::lround(codec->width * scale)));
    decoder->m_height = std::max(1, static_cast<int>(std::lround(codec->height * scale)));

    const AVStream* stream = decoder->m_video->format->streams[decoder->m_video->index];
    // Prefers the average rate; a missing or implausible result falls back to the default.
    const AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : stream->r_frame_rate;
    const double fps = rate.den > 0 ? av_q2d(rate) : 0.0;
    decoder->m_frameRate = fps > 0.0 && fps <= 240.0 ? fps : DEFAULT_FRAME_RATE;
    int64_t frames = stream->nb_frames;
    // Without a stored count, it is estimated from the duration: 10 seconds at 25 frames per
    // second gives 250. It stays 0 when neither is known.
    if (frames <= 0 && stream->duration > 0 && stream->time_base.den > 0)
    {
        frames = static_cast<int64_t>(std::llround(static_cast<double>(stream->duration) * av_q2d(stream->time_base) *
                                                   decoder->m_frameRate));
    }
    decoder->m_frameCount = static_cast<int>(std::clamp<int64_t>(frames, 0, std::max(0, limits.maxFrames)));
    decoder->m_hasAudio = Media().av_find_best_stream(decoder->m_video->format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0;

    // A file counts as a video only once a picture of it decodes.
    if (limits.maxFrames <= 0 || !decoder->NextFrame(decoder->m_firstFrame))
    {
        return fail("no frame decodes");
    }
    // Set only after the picture is decoded, or the NextFrame call above would have handed out the
    // still empty buffer.
    decoder->m_firstFramePending = true;
    return decoder;
}

// Writes the next picture as m_width * m_height * 4 bytes. After a false result m_ended stays set,
// so later calls return false without touching the decoder.
bool VideoDecoder::NextFrame(std::vector<uint8_t>& rgba)
{
    if (m_firstFramePending)
    {
        m_firstFramePending = false;
        // This picture was already counted against the frame limit when Open decoded it.
        rgba = std::move(m_firstFrame);
        m_firstFrame.clear();
        return true;
    }
    if (m_ended || m_framesDecoded >= m_limits.maxFrames)
    {
        m_ended = true;
        return false;
    }
    Stream& video = *m_video;
    const AVFrame* frame = video.frame;
    if (!video.DecodeNext() || frame->width <= 0 || frame->height <= 0 || frame->width > MAX_SOURCE_SIDE ||
        frame->height > MAX_SOURCE_SIDE)
    {
        m_ended = true;
        return false;
    }
    // Reuses the scaler while size and format stay the same and replaces it when the stream
    // changes them midway; the output size stays fixed.
    video.scaler = Media().sws_getCachedContext(video.scaler, frame->width, frame->height,
                                        static_cast<AVPixelFormat>(frame->format), m_width, m_height,
                                        AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (video.scaler == nullptr)
    {
        m_ended = true;
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(m_width) * 4;
    // The scaler writes whole vector blocks: its rows are padded, and a block of slack follows.
    const size_t stride = (rowBytes + 63) / 64 * 64;
    // A width of 100 needs 400 bytes per row, padded to a stride of 448. The buffer is a member,
    // so its memory is reused between pictures.
    m_scaled.resize(stride * static_cast<size_t>(m_height) + 256);
    uint8_t* planes[4] = {m_scaled.data(), nullptr, nullptr, nullptr};
    int strides[4] = {static_cast<int>(stride), 0, 0, 0};
    if (Media().sws_scale(video.scaler, frame->data, frame->linesize, 0, frame->height, planes, strides) != m_height)
    {
        m_ended = true;
        return false;
    }
    // Bottom row first, as textures store their pixels.
    rgba.resize(rowBytes * static_cast<size_t>(m_height));
    for (int y = 0; y < m_height; ++y)
    {
        // Copies only the visible bytes of each row, dropping the padding, while turning the
        // picture over.
        std::memcpy(rgba.data() + rowBytes * static_cast<size_t>(m_height - 1 - y), m_scaled.data() + stride * static_cast<size_t>(y),
                    rowBytes);
    }
    ++m_framesDecoded;
    Media().av_frame_unref(video.frame);
    return true;
}

// Decodes the whole sound track from its start on each call, up to the time limit, at the fixed
// WavCodec rate. Gives nothing when there is no usable track or no sample comes out.
std::optional<PcmSound> VideoDecoder::DecodeAudio()
{
    if (!m_hasAudio)
    {
        return std::nullopt;
    }
    std::string reason;
    std::unique_ptr<Stream> audio = Stream::Open(m_bytes, AVMEDIA_TYPE_AUDIO, reason);
    if (!audio || audio->codec->sample_rate <= 0 || audio->codec->ch_layout.nb_channels <= 0)
    {
        return std::nullopt;
    }
    PcmSound sound;
    // Mono stays mono; anything wider is mixed to stereo.
    sound.channels = audio->codec->ch_layout.nb_channels >= 2 ? 2 : 1;
    sound.sampleRate = WavCodec::SAMPLE_RATE;
    AVChannelLayout outLayout;
    Media().av_channel_layout_default(&outLayout, sound.channels);
    SwrContext* resampler = nullptr;
    if (Media().swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, sound.sampleRate, &audio->codec->ch_layout,
                            audio->codec->sample_fmt, audio->codec->sample_rate, 0, nullptr) < 0 ||
        Media().swr_init(resampler) < 0)
    {
        Media().swr_free(&resampler);
        return std::nullopt;
    }
    const auto maxFrames = static_cast<size_t>(std::max(0.0, m_limits.maxAudioSeconds) * sound.sampleRate);
    // Appends one converted block and answers whether to go on: false on an error or once the time
    // limit is reached.
    auto convert = [&](const uint8_t** input, int inputFrames) {
        // An upper bound that includes samples the resampler still holds; the vector is cut back
        // to the real count after converting.
        const int room = Media().swr_get_out_samples(resampler, inputFrames);
        if (room <= 0)
        {
            return false;
        }
        const size_t at = sound.samples.size();
        sound.samples.resize(at + static_cast<size_t>(room) * static_cast<size_t>(sound.channels));
        auto* out = reinterpret_cast<uint8_t*>(sound.samples.data() + at);
        const int got = Media().swr_convert(resampler, &out, room, input, inputFrames);
        sound.samples.resize(at + static_cast<size_t>(std::max(got, 0)) * static_cast<size_t>(sound.channels));
        return got >= 0 && sound.Frames() < maxFrames;
    };
    bool more = true;
    while (more && audio->DecodeNext())
    {
        // The resampler was set up for the announced layout and format and would misread anything
        // else. Sound gathered so far is kept.
        if (audio->frame->ch_layout.nb_channels != audio->codec->ch_layout.nb_channels ||
            audio->frame->format != audio->codec->sample_fmt)
        {
            break; // a frame of another shape than the stream announced
        }
        more = convert(const_cast<const uint8_t**>(audio->frame->extended_data), audio->frame->nb_samples);
        Media().av_frame_unref(audio->frame);
    }
    // Null input drains the samples the resampler still holds, which is pointless after an error
    // or at the limit.
    if (more)
    {
        convert(nullptr, 0);
    }
    Media().swr_free(&resampler);
    // The last block may run past the limit, so the excess is cut at a whole frame.
    if (sound.Frames() > maxFrames)
    {
        sound.samples.resize(maxFrames * static_cast<size_t>(sound.channels));
    }
    if (sound.samples.empty())
    {
        return std::nullopt;
    }
    return sound;
}

} // namespace Platform
