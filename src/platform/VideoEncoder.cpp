/*
 * Encodes painted pictures and, if asked for, generated mono sound into an MP4 file with the
 * FFmpeg libraries reached through Media(). Write alternates between one picture and as much sound
 * as is due by the end of that picture, and both go through Encoding::Send, which passes the
 * resulting packets to the muxer. The order is fixed: load the libraries, open the encoders,
 * describe the streams, write the header, send the frames, flush both encoders, write the trailer.
 * Encoding owns the FFmpeg objects, so an early return releases them.
 */
#include "platform/VideoEncoder.h"

#include "platform/MediaLibraries.h"

#include <algorithm>
#include <memory>

namespace Platform
{

namespace
{

// The FFmpeg objects of one Write call. A pointer stays null until its step is reached, and the
// destructor copes with a call that stopped halfway. The two streams are borrowed: they belong to
// format and are freed with it.
struct Encoding
{
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* picture = nullptr;
    AVFrame* samples = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    bool headerWritten = false;

    ~Encoding()
    {
        Media().sws_freeContext(scaler);
        Media().av_packet_free(&packet);
        Media().av_frame_free(&picture);
        Media().av_frame_free(&samples);
        Media().avcodec_free_context(&video);
        Media().avcodec_free_context(&audio);
        // Freeing the format context does not close the file it writes to, so pb is closed first,
        // while it can still be reached.
        if (format != nullptr)
        {
            if (format->pb != nullptr)
            {
                Media().avio_closep(&format->pb);
            }
            Media().avformat_free_context(format);
        }
    }

    // Sends a frame (null: the end) and writes every packet it gives back.
    bool Send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame)
    {
        if (Media().avcodec_send_frame(codec, frame) < 0)
        {
            return false;
        }
        for (;;)
        {
            const int got = Media().avcodec_receive_packet(codec, packet);
            // EAGAIN means the encoder wants another frame before it gives a packet, EOF that a
            // flush is complete; both are the normal way out.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            {
                return true;
            }
            if (got < 0)
            {
                return false;
            }
            // Packets are stamped in the codec's time base, but the muxer may choose another one
            // for the stream when the header is written. Picture 3 at 25 per second becomes 1536
            // in a stream of 1/12800 ticks.
            Media().av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (Media().av_interleaved_write_frame(format, packet) < 0)
            {
                return false;
            }
        }
    }
};

// Finds, sets up and opens an encoder; null when a step fails. setUp runs before avcodec_open2,
// which reads the settings. The caller owns the context and hands it to Encoding to free.
AVCodecContext* OpenCodec(AVCodecID id, Encoding& encoding, const std::function<void(AVCodecContext&)>& setUp)
{
    const AVCodec* codec = Media().avcodec_find_encoder(id);
    if (codec == nullptr)
    {
        return nullptr;
    }
    AVCodecContext* context = Media().avcodec_alloc_context3(codec);
    if (context == nullptr)
    {
        return nullptr;
    }
    setUp(*context);
    // Some containers, MP4 among them, keep the codec's setup data in the file header instead of
    // the packets; the encoder must know this before it opens.
    if (encoding.format->oformat->flags & AVFMT_GLOBALHEADER)
    {
        context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (Media().avcodec_open2(context, codec, nullptr) < 0)
    {
        Media().avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

} // namespace

bool VideoEncoder::Write(const std::filesystem::path& path, const VideoEncoderDef& def, const Painter& painter,
                         const Sound& sound, std::string* error)
{
    auto fail = [error](const std::string& why) {
        if (error != nullptr)
        {
            *error = why;
        }
        return false;
    };
    // YUV 4:2:0 keeps one colour sample for each 2 x 2 block of pixels: a 360 x 640 picture has
    // colour planes of 180 x 320.
    if (def.width <= 0 || def.height <= 0 || def.width % 2 != 0 || def.height % 2 != 0 || def.framesPerSecond <= 0 ||
        def.frameCount <= 0)
    {
        return fail("sides must be even and positive, rate and frame count positive");
    }
    if (std::string reason; MediaLibraries::Load(reason) == nullptr)
    {
        return fail(reason);
    }
    Media().av_log_set_level(AV_LOG_QUIET);
    // Declared only after the libraries are loaded, because its destructor calls into them on
    // every way out.
    Encoding encoding;
    const std::string file = path.string();
    if (Media().avformat_alloc_output_context2(&encoding.format, nullptr, "mp4", file.c_str()) < 0)
    {
        return fail("no mp4 muxer");
    }
    encoding.video = OpenCodec(AV_CODEC_ID_MPEG4, encoding, [&def](AVCodecContext& c) {
        c.width = def.width;
        c.height = def.height;
        // One tick per picture, so a picture's pts is its index; the sound below counts in samples
        // the same way.
        c.time_base = AVRational{1, def.framesPerSecond};
        c.framerate = AVRational{def.framesPerSecond, 1};
        c.pix_fmt = AV_PIX_FMT_YUV420P;
        c.bit_rate = def.bitRate;
        c.gop_size = def.framesPerSecond;
    });
    if (encoding.video == nullptr)
    {
        return fail("the MPEG-4 encoder does not open");
    }
    encoding.videoStream = Media().avformat_new_stream(encoding.format, nullptr);
    encoding.videoStream->time_base = encoding.video->time_base;
    encoding.videoStream->avg_frame_rate = encoding.video->framerate;
    // Copied after the encoder has opened, so that the setup data it produced reaches the file
    // header.
    Media().avcodec_parameters_from_context(encoding.videoStream->codecpar, encoding.video);

    if (def.withAudio && sound)
    {
        encoding.audio = OpenCodec(AV_CODEC_ID_AAC, encoding, [&def](AVCodecContext& c) {
            c.sample_fmt = AV_SAMPLE_FMT_FLTP;
            c.sample_rate = def.audioSampleRate;
            Media().av_channel_layout_default(&c.ch_layout, 1);
            c.bit_rate = 96000;
            c.time_base = AVRational{1, def.audioSampleRate};
        });
        if (encoding.audio == nullptr)
        {
            return fail("the AAC encoder does not open");
        }
        encoding.audioStream = Media().avformat_new_stream(encoding.format, nullptr);
        encoding.audioStream->time_base = encoding.audio->time_base;
        Media().avcodec_parameters_from_context(encoding.audioStream->codecpar, encoding.audio);
    }

    // The file is created or emptied only here, so an encoder that does not open leaves an
    // existing file untouched.
    if (Media().avio_open(&encoding.format->pb, file.c_str(), AVIO_FLAG_WRITE) < 0)
    {
        return fail("cannot write " + file);
    }
    if (Media().avformat_write_header(encoding.format, nullptr) < 0)
    {
        return fail("the header does not write");
    }
    encoding.headerWritten = true;
    encoding.packet = Media().av_packet_alloc();
    encoding.picture = Media().av_frame_alloc();
    encoding.picture->format = AV_PIX_FMT_YUV420P;
    encoding.picture->width = def.width;
    encoding.picture->height = def.height;
    if (encoding.packet == nullptr || Media().av_frame_get_buffer(encoding.picture, 0) < 0)
    {
        return fail("out of memory");
    }
    encoding.scaler = Media().sws_getContext(def.width, def.height, AV_PIX_FMT_RGBA, def.width, def.height, AV_PIX_FMT_YUV420P,
                                     SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::vector<uint8_t> rgba(static_cast<size_t>(def.width) * static_cast<size_t>(def.height) * 4);
    const int rowBytes = def.width * 4;

    int64_t nextSample = 0;
    // Widened before multiplying: at 44100 Hz the product leaves the 32-bit range after 48,695
    // frames. The default rate and count give 75 * 44100 / 25 = 132,300 samples.
    const int64_t totalSamples = static_cast<int64_t>(def.frameCount) * def.audioSampleRate / def.framesPerSecond;
    if (encoding.audio != nullptr)
    {
        encoding.samples = Media().av_frame_alloc();
        encoding.samples->format = AV_SAMPLE_FMT_FLTP;
        encoding.samples->sample_rate = def.audioSampleRate;
        encoding.samples->nb_samples = encoding.audio->frame_size > 0 ? encoding.audio->frame_size : 1024;
        Media().av_channel_layout_default(&encoding.samples->ch_layout, 1);
        if (Media().av_frame_get_buffer(encoding.samples, 0) < 0)
        {
            return fail("out of memory");
        }
    }

    for (int frame = 0; frame < def.frameCount; ++frame)
    {
        std::fill(rgba.begin(), rgba.end(), 0);
        painter(frame, rgba);
        // The encoder may still hold the previous picture's buffer. In that case the frame gets a
        // new one, so pixels waiting to be encoded are not overwritten.
        if (Media().av_frame_make_writable(encoding.picture) < 0)
        {
            return fail("out of memory");
        }
        const uint8_t* source[1] = {rgba.data()};
        Media().sws_scale(encoding.scaler, source, &rowBytes, 0, def.height, encoding.picture->data, encoding.picture->linesize);
        encoding.picture->pts = frame;
        if (!encoding.Send(encoding.video, encoding.videoStream, encoding.picture))
        {
            return fail("a picture does not encode");
        }
        // The sound keeps up with the pictures written so far.
        const int64_t soundDue = static_cast<int64_t>(frame + 1) * def.audioSampleRate / def.framesPerSecond;
        // Whole sound frames are sent until the pictures are covered, so the sound may run
        // slightly ahead. At 25 pictures per second 1764 samples are due after the first picture:
        // two frames of 1024 bring nextSample to 2048, and the second picture, with 3528 due, goes
        // on from there.
        while (encoding.audio != nullptr && nextSample < std::min(soundDue, totalSamples))
        {
            if (Media().av_frame_make_writable(encoding.samples) < 0)
            {
                return fail("out of memory");
            }
            auto* out = reinterpret_cast<float*>(encoding.samples->data[0]);
            for (int i = 0; i < encoding.samples->nb_samples; ++i)
            {
                // The last frame is filled up with silence: 132,300 samples in frames of 1024
                // leave 204 real samples and 820 zeros in the 130th. The generator is not asked
                // for an index past the end.
                out[i] = nextSample + i < totalSamples ? std::clamp(sound(nextSample + i), -1.0f, 1.0f) : 0.0f;
            }
            encoding.samples->pts = nextSample;
            nextSample += encoding.samples->nb_samples;
            if (!encoding.Send(encoding.audio, encoding.audioStream, encoding.samples))
            {
                return fail("sound does not encode");
            }
        }
    }
    // Encoders may hold frames back; a null frame makes them give up the rest, which must be
    // written before the trailer.
    if (!encoding.Send(encoding.video, encoding.videoStream, nullptr) ||
        (encoding.audio != nullptr && !encoding.Send(encoding.audio, encoding.audioStream, nullptr)))
    {
        return fail("the end does not encode");
    }
    if (Media().av_write_trailer(encoding.format) < 0)
    {
        return fail("the trailer does not write");
    }
    return true;
}

} // namespace Platform
