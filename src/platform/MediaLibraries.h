#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <string>

namespace Platform
{

// One media library: the file the dynamic loader opens (a name it searches for as it does for
// the program's own libraries, or a path) and the major version the library's own version
// function must report, which is the ABI its functions are called with.
struct MediaLibraryFile
{
    std::string file;
    unsigned major = 0;
};

// The media libraries, each loaded after the ones it depends on.
struct MediaLibraryFiles
{
    MediaLibraryFile util;
    MediaLibraryFile resample;
    MediaLibraryFile scale;
    MediaLibraryFile codec;
    MediaLibraryFile format;
};

// The system's libraries under the major versions the headers were built for
// ("libavutil.so.<major>" and so on).
MediaLibraryFiles DefaultMediaLibraryFiles();

// The functions of the system's media libraries (demuxing, codecs, scaling, resampling) that the
// video decoder and encoder call. They are found at run time, in the libraries loaded by the
// first Load: a program that never opens or writes a video never loads them, nor the hundred or
// so codec libraries they pull in, which would otherwise be loaded and relocated at every start.
// The headers give the types, constants and inline helpers; nothing here links against them.
//
// Each library is loaded under the major version the headers were built for (its ABI), and
// refused when its own version function reports another major version. The files are
// DefaultMediaLibraryFiles() unless UseFiles chose others.
//
// Load and Get may be called from any thread; once loaded, the libraries stay loaded until the
// process ends.
#define ZORBLIT_MEDIA_FUNCTIONS(X)                                                                                    \
    X(Util, avutil_version)                                                                                           \
    X(Util, av_log_set_level)                                                                                         \
    X(Util, av_malloc)                                                                                                \
    X(Util, av_free)                                                                                                  \
    X(Util, av_freep)                                                                                                 \
    X(Util, av_frame_alloc)                                                                                           \
    X(Util, av_frame_free)                                                                                            \
    X(Util, av_frame_get_buffer)                                                                                      \
    X(Util, av_frame_make_writable)                                                                                   \
    X(Util, av_frame_unref)                                                                                           \
    X(Util, av_channel_layout_default)                                                                                \
    X(Resample, swresample_version)                                                                                   \
    X(Resample, swr_alloc_set_opts2)                                                                                  \
    X(Resample, swr_init)                                                                                             \
    X(Resample, swr_free)                                                                                             \
    X(Resample, swr_get_out_samples)                                                                                  \
    X(Resample, swr_convert)                                                                                          \
    X(Scale, swscale_version)                                                                                         \
    X(Scale, sws_getContext)                                                                                          \
    X(Scale, sws_getCachedContext)                                                                                    \
    X(Scale, sws_freeContext)                                                                                         \
    X(Scale, sws_scale)                                                                                               \
    X(Codec, avcodec_version)                                                                                         \
    X(Codec, av_packet_alloc)                                                                                         \
    X(Codec, av_packet_free)                                                                                          \
    X(Codec, av_packet_unref)                                                                                         \
    X(Codec, av_packet_rescale_ts)                                                                                    \
    X(Codec, avcodec_find_encoder)                                                                                    \
    X(Codec, avcodec_alloc_context3)                                                                                  \
    X(Codec, avcodec_free_context)                                                                                    \
    X(Codec, avcodec_open2)                                                                                           \
    X(Codec, avcodec_parameters_from_context)                                                                         \
    X(Codec, avcodec_parameters_to_context)                                                                           \
    X(Codec, avcodec_send_packet)                                                                                     \
    X(Codec, avcodec_receive_frame)                                                                                   \
    X(Codec, avcodec_send_frame)                                                                                      \
    X(Codec, avcodec_receive_packet)                                                                                  \
    X(Format, avformat_version)                                                                                       \
    X(Format, avformat_alloc_context)                                                                                 \
    X(Format, avformat_alloc_output_context2)                                                                         \
    X(Format, avformat_free_context)                                                                                  \
    X(Format, avformat_open_input)                                                                                    \
    X(Format, avformat_close_input)                                                                                   \
    X(Format, avformat_find_stream_info)                                                                              \
    X(Format, avformat_new_stream)                                                                                    \
    X(Format, avformat_write_header)                                                                                  \
    X(Format, av_find_best_stream)                                                                                    \
    X(Format, av_read_frame)                                                                                          \
    X(Format, av_interleaved_write_frame)                                                                             \
    X(Format, av_write_trailer)                                                                                       \
    X(Format, avio_alloc_context)                                                                                     \
    X(Format, avio_context_free)                                                                                      \
    X(Format, avio_open)                                                                                              \
    X(Format, avio_closep)

struct MediaLibraries
{
#define ZORBLIT_MEDIA_DECLARE(library, name) decltype(&::name) name = nullptr;
    ZORBLIT_MEDIA_FUNCTIONS(ZORBLIT_MEDIA_DECLARE)
#undef ZORBLIT_MEDIA_DECLARE

    // Loads the libraries the first time; the functions, or null with the reason in error when
    // a library cannot be loaded, has another major version or lacks one of the functions. A
    // failed load is not tried again: every later call reports the same reason at once.
    static const MediaLibraries* Load(std::string& error);
    // The files the next Load opens. Refused (false, nothing changes) once a Load succeeded,
    // since the functions it handed out stay in use until the process ends; after a failed
    // Load, the next one tries the new files (once, as any Load).
    static bool UseFiles(const MediaLibraryFiles& files);
    // The loaded functions; only after a Load that succeeded.
    static const MediaLibraries& Get();
};

// MediaLibraries::Get(), for calls that read like the library's own.
inline const MediaLibraries& Media()
{
    return MediaLibraries::Get();
}

} // namespace Platform
