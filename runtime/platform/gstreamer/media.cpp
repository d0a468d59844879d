// Music and video players on GStreamer: one playbin per file, pictures taken from an appsink
// as BGRA, the bus read by polling from the game thread (no GLib main loop runs).
#include "platform/media.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/code_page.h"

namespace kestrel::platform {

// Owns the pipeline and a bus reference and holds at most one mapped sample; the video sink
// belongs to the pipeline once it is set, so MediaClose frees it along with the pipeline.
struct MediaPlayer {
    GstElement* pipeline = nullptr;
    GstElement* videoSink = nullptr;  // the appsink; null for music
    GstBus* bus = nullptr;
    GstSample* sample = nullptr;      // the picture handed out last, mapped
    // Meaningful only while sample is non-null; ReleaseFrame unmaps it before it drops the sample.
    GstVideoFrame mapped{};
    // Incremented by CountPicture on a GStreamer streaming thread and read on the game thread;
    // relaxed order is enough because it is a lone counter.
    std::atomic<long> framesDecoded{0};
    std::string missingDecoder;       // named by the last missing-plugin message
    // Stays -1 until a duration query succeeds; after that MediaLengthMs returns the cached value
    // without asking again.
    double lengthMs = -1;
    // Set by Preroll and handed out once by the next MediaPollEvents, so an end reached before
    // MediaOpen returns is still reported.
    bool endPending = false;          // an end seen while preparing, still to be reported
};

namespace {

// Bounds every blocking state change (Preroll, MediaPlay, MediaPause, MediaSeekToStart); Preroll's
// timeout message repeats this 5 s.
constexpr GstClockTime kStateWait = 5 * GST_SECOND;
constexpr GstClockTime kReasonWait = GST_SECOND;
constexpr double kNsPerMs = 1e6;
constexpr double kMaxPictureWaitMs = 1000;
// playbin's flags: sound only, with its own volume element.
constexpr int kPlayFlagAudio = 1 << 1;
constexpr int kPlayFlagSoftVolume = 1 << 4;

// gst_init_check runs once per process, and the outcome is kept in the statics. Every later call
// after a failure hands back the same failure text.
bool GstReady(std::string* whyNot) {
    static int tried = 0;  // 0 not yet, 1 ready, -1 failed
    static std::string failure;
    if (tried == 0) {
        GError* error = nullptr;
        tried = gst_init_check(nullptr, nullptr, &error) ? 1 : -1;
        if (error) {
            failure = "GStreamer cannot start: " + Cp1252TextFromUtf8(error->message);
            g_error_free(error);
        }
    }
    if (tried < 0 && whyNot) *whyNot = failure;
    return tried > 0;
}

// Follows the same environment variable SDL reads, so that with SDL's dummy or disk driver
// GStreamer opens no sound device either.
bool NullAudioWanted() {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "disk") == 0);
}

// autoaudiosink falls back on its own to a fake sink that keeps time when no device answers.
GstElement* MakeAudioSink() {
    GstElement* sink = NullAudioWanted() ? nullptr : gst_element_factory_make("autoaudiosink", nullptr);
    if (sink) return sink;
    sink = gst_element_factory_make("fakesink", nullptr);
    // With sync on, the fake sink consumes buffers at playback speed, so the position and the end
    // arrive as they would with a real device.
    if (sink) g_object_set(sink, "sync", TRUE, nullptr);
    return sink;
}

// Called for each buffer reaching the appsink's pad, before the sink's own dropping, so the count
// includes pictures that are later discarded.
GstPadProbeReturn CountPicture(GstPad*, GstPadProbeInfo*, gpointer user) {
    static_cast<MediaPlayer*>(user)->framesDecoded.fetch_add(1, std::memory_order_relaxed);
    return GST_PAD_PROBE_OK;
}

// Keeps only the newest picture; older ones are dropped when the game thread falls behind.
GstElement* MakeVideoSink(MediaPlayer* player) {
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!sink) return nullptr;
    // Restricting the caps to BGRA makes playbin convert, so MediaTakeFrame can read a single
    // packed plane.
    GstCaps* caps = gst_caps_new_simple("video/x-raw", "format", G_TYPE_STRING, "BGRA", nullptr);
    // max-buffers 1 with drop keeps only the newest picture, sync releases each one at its
    // presentation time, and no last sample is kept.
    g_object_set(sink, "caps", caps, "max-buffers", 1u, "drop", TRUE, "sync", TRUE,
                 "enable-last-sample", FALSE, nullptr);
    gst_caps_unref(caps);
    GstPad* pad = gst_element_get_static_pad(sink, "sink");
    // The probe holds a raw player pointer, which stays valid because MediaClose stops and
    // releases the pipeline before it deletes the player.
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, CountPicture, player, nullptr);
    gst_object_unref(pad);
    return sink;
}

// On failure, whatever was built stays in player for MediaClose to release; whyNot must be
// non-null, which MediaOpen ensures.
bool BuildPipeline(MediaPlayer* player, const char* path, bool withVideo, std::string* whyNot) {
    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(path, &error);
    if (!uri) {
        *whyNot = Cp1252TextFromUtf8(error ? error->message : "bad file name");
        if (error) g_error_free(error);
        return false;
    }
    // Each sink belongs to the pipeline as soon as it is set.
    player->pipeline = gst_element_factory_make("playbin", nullptr);
    // Each element is made only if the one before it exists, so built is false as soon as any
    // factory is missing.
    GstElement* audioSink = player->pipeline ? MakeAudioSink() : nullptr;
    if (audioSink) g_object_set(player->pipeline, "audio-sink", audioSink, nullptr);
    if (audioSink && withVideo) player->videoSink = MakeVideoSink(player);
    if (player->videoSink) g_object_set(player->pipeline, "video-sink", player->videoSink, nullptr);
    bool built = audioSink && (!withVideo || player->videoSink);
    if (built) {
        g_object_set(player->pipeline, "uri", uri, "volume", 1.0, nullptr);
        // Video players keep playbin's default flags, and with them its video and subtitle paths.
        if (!withVideo) g_object_set(player->pipeline, "flags", kPlayFlagAudio | kPlayFlagSoftVolume, nullptr);
        // The bus is taken only for a built pipeline; without it MediaPollEvents always answers
        // None.
        player->bus = gst_element_get_bus(player->pipeline);
    } else {
        *whyNot = "GStreamer's playback plug-ins are missing";
    }
    g_free(uri);
    return built;
}

// A missing decoder says more than the error that follows it.
std::string FailureText(MediaPlayer* player, const std::string& error) {
    if (!player->missingDecoder.empty()) return "missing decoder: " + player->missingDecoder;
    return error.empty() ? "the file cannot be opened" : error;
}

std::string ErrorText(GstMessage* message) {
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::string text = Cp1252TextFromUtf8(error ? error->message : "unknown error");
    if (error) g_error_free(error);
    return text;
}

void NoteMissingPlugin(MediaPlayer* player, GstMessage* message) {
    const GstStructure* s = gst_message_get_structure(message);
    if (!s || !gst_structure_has_name(s, "missing-plugin")) return;
    const char* name = gst_structure_get_string(s, "name");
    if (name) player->missingDecoder = Cp1252TextFromUtf8(name);
}

// Blocks up to kStateWait. NO_PREROLL, as from live sources, counts as reached, while ASYNC after
// the timeout counts as failure.
bool WaitForState(MediaPlayer* player) {
    GstStateChangeReturn result = gst_element_get_state(player->pipeline, nullptr, nullptr, kStateWait);
    return result == GST_STATE_CHANGE_SUCCESS || result == GST_STATE_CHANGE_NO_PREROLL;
}

// A failed state change returns a moment before its reasons reach the bus.
std::string AwaitErrorText(MediaPlayer* player) {
    // Element messages are included so that a missing-plugin note arriving before the error is
    // recorded.
    auto wanted = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_ELEMENT);
    // Each pop waits up to a second. When nothing matching comes, the empty result makes
    // FailureText fall back on the missing decoder or its generic text.
    while (GstMessage* message = gst_bus_timed_pop_filtered(player->bus, kReasonWait, wanted)) {
        bool isError = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR;
        std::string text = isError ? ErrorText(message) : std::string();
        if (!isError) NoteMissingPlugin(player, message);
        gst_message_unref(message);
        if (isError) return text;
    }
    return {};
}

// PAUSED makes playbin open the file and prepare the first picture or sound. The bus is drained
// before the result is judged, so an error fills whyNot through MediaPollEvents and an early end
// is kept in endPending.
bool Preroll(MediaPlayer* player, std::string* whyNot) {
    bool started = gst_element_set_state(player->pipeline, GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE;
    GstStateChangeReturn result =
        started ? gst_element_get_state(player->pipeline, nullptr, nullptr, kStateWait) : GST_STATE_CHANGE_FAILURE;
    MediaEvent event = MediaPollEvents(player, whyNot);
    if (event == MediaEvent::Failed) return false;
    player->endPending = event == MediaEvent::Ended;
    if (result == GST_STATE_CHANGE_FAILURE) {
        *whyNot = FailureText(player, AwaitErrorText(player));
        return false;
    }
    // ASYNC here means preroll was still under way when kStateWait ran out.
    if (result == GST_STATE_CHANGE_ASYNC) {
        *whyNot = "no picture or sound within 5 s";
        return false;
    }
    return true;
}

// Does nothing when no sample is held, so calling it twice does no harm.
void ReleaseFrame(MediaPlayer* player) {
    if (!player->sample) return;
    gst_video_frame_unmap(&player->mapped);
    gst_sample_unref(player->sample);
    player->sample = nullptr;
}

}  // namespace

MediaPlayer* MediaOpen(const char* path, bool withVideo, std::string* whyNot) {
    std::string ignored;
    // Redirected to a local string so that the helpers can write a reason without checking for
    // null.
    if (!whyNot) whyNot = &ignored;
    if (!path || !GstReady(whyNot)) return nullptr;
    auto* player = new MediaPlayer;
    if (!BuildPipeline(player, path, withVideo, whyNot) || !Preroll(player, whyNot)) {
        MediaClose(player);
        return nullptr;
    }
    return player;
}

// Releasing the frame comes first, and the NULL state stops the streaming threads, so CountPicture
// no longer runs when the player is deleted.
void MediaClose(MediaPlayer* player) {
    if (!player) return;
    ReleaseFrame(player);
    if (player->pipeline) {
        gst_element_set_state(player->pipeline, GST_STATE_NULL);
        gst_object_unref(player->pipeline);
    }
    if (player->bus) gst_object_unref(player->bus);
    delete player;
}

bool MediaPlay(MediaPlayer* player) {
    if (!player || gst_element_set_state(player->pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return false;
    return WaitForState(player);
}

bool MediaPause(MediaPlayer* player) {
    if (!player || gst_element_set_state(player->pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        return false;
    return WaitForState(player);
}

// Going to READY drops the position and the prepared data; the held picture is released first
// because the buffers go with them.
void MediaStop(MediaPlayer* player) {
    if (!player) return;
    ReleaseFrame(player);
    gst_element_set_state(player->pipeline, GST_STATE_READY);
}

bool MediaSeekToStart(MediaPlayer* player) {
    if (!player) return false;
    // The flush discards queued data; a key-unit seek to 0 lands on the start, and WaitForState
    // then waits for the new preroll.
    auto flags = static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT);
    return gst_element_seek_simple(player->pipeline, GST_FORMAT_TIME, flags, 0) && WaitForState(player);
}

double MediaPositionMs(MediaPlayer* player) {
    gint64 position = 0;
    if (!player || !gst_element_query_position(player->pipeline, GST_FORMAT_TIME, &position) || position < 0)
        return -1;
    // Nanoseconds to milliseconds: 2,500,000,000 ns gives 2500 ms.
    return position / kNsPerMs;
}

double MediaLengthMs(MediaPlayer* player) {
    if (!player) return -1;
    gint64 length = 0;
    if (player->lengthMs < 0 && gst_element_query_duration(player->pipeline, GST_FORMAT_TIME, &length) &&
        length > 0)
        player->lengthMs = length / kNsPerMs;
    return player->lengthMs;
}

void MediaSetVolume(MediaPlayer* player, double volume) {
    if (!player) return;
    // Clamped to 0..1; NaN fails volume > 0 and becomes 0.
    double v = volume > 0 ? (volume < 1 ? volume : 1) : 0;
    g_object_set(player->pipeline, "volume", v, nullptr);
}

bool MediaVideoSize(MediaPlayer* player, int* width, int* height) {
    if (!player || !player->videoSink) return false;
    GstPad* pad = gst_element_get_static_pad(player->videoSink, "sink");
    // Before caps are negotiated the pad has none, and the size reads as unknown.
    GstCaps* caps = gst_pad_get_current_caps(pad);
    gst_object_unref(pad);
    GstVideoInfo info;
    bool known = caps && gst_video_info_from_caps(&info, caps) && info.width > 0 && info.height > 0;
    if (caps) gst_caps_unref(caps);
    if (!known) return false;
    // Pictures with non-square pixels are shown at their display shape.
    long shownWidth = info.par_d > 0 ? static_cast<long>(info.width) * info.par_n / info.par_d : info.width;
    *width = shownWidth > 0 && shownWidth <= G_MAXINT ? static_cast<int>(shownWidth) : info.width;
    *height = info.height;
    return true;
}

bool MediaTakeFrame(MediaPlayer* player, MediaFrame* frame, double waitMs) {
    if (!player || !player->videoSink) return false;
    // NaN and negative waits become 0, and longer ones are capped: 2500 ms becomes 1000 ms, or 1e9
    // ns.
    double boundedMs = waitMs > 0 ? (waitMs < kMaxPictureWaitMs ? waitMs : kMaxPictureWaitMs) : 0;
    auto wait = static_cast<GstClockTime>(boundedMs * kNsPerMs);
    GstAppSink* sink = GST_APP_SINK(player->videoSink);
    GstSample* sample = gst_app_sink_try_pull_sample(sink, wait);
    // After the last picture the sink answers at once; the caller still gets its wait.
    if (!sample && wait > 0 && gst_app_sink_is_eos(sink)) g_usleep(wait / GST_USECOND);
    if (!sample) return false;
    // A take that gets no sample keeps the previous picture mapped; once a sample arrives the
    // previous picture is released, even if the new one then fails to map.
    ReleaseFrame(player);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstCaps* caps = gst_sample_get_caps(sample);
    GstVideoInfo info;
    if (!buffer || !caps || !gst_video_info_from_caps(&info, caps) ||
        !gst_video_frame_map(&player->mapped, &info, buffer, GST_MAP_READ)) {
        gst_sample_unref(sample);
        return false;
    }
    player->sample = sample;
    // These pointers stay valid until the next successful take, MediaReleaseFrame, MediaStop or
    // MediaClose.
    frame->pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&player->mapped, 0));
    frame->width = GST_VIDEO_FRAME_WIDTH(&player->mapped);
    frame->height = GST_VIDEO_FRAME_HEIGHT(&player->mapped);
    frame->stride = GST_VIDEO_FRAME_PLANE_STRIDE(&player->mapped, 0);
    return true;
}

void MediaReleaseFrame(MediaPlayer* player) {
    if (player) ReleaseFrame(player);
}

long MediaFramesDecoded(MediaPlayer* player) {
    return player ? player->framesDecoded.load(std::memory_order_relaxed) : 0;
}

// Never blocks. It stops at the first end or error and leaves the later messages for the next
// call, after any end kept by Preroll has been reported.
MediaEvent MediaPollEvents(MediaPlayer* player, std::string* error) {
    if (!player || !player->bus) return MediaEvent::None;
    if (player->endPending) {
        player->endPending = false;
        return MediaEvent::Ended;
    }
    auto wanted = static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_ELEMENT);
    while (GstMessage* message = gst_bus_pop_filtered(player->bus, wanted)) {
        MediaEvent event = MediaEvent::None;
        switch (GST_MESSAGE_TYPE(message)) {
            case GST_MESSAGE_ELEMENT: NoteMissingPlugin(player, message); break;
            case GST_MESSAGE_EOS: event = MediaEvent::Ended; break;
            case GST_MESSAGE_ERROR:
                event = MediaEvent::Failed;
                // A decoder named earlier by a missing-plugin message replaces the error's own
                // text.
                if (error) *error = FailureText(player, ErrorText(message));
                break;
            default: break;
        }
        gst_message_unref(message);
        if (event != MediaEvent::None) return event;
    }
    return MediaEvent::None;
}

}  // namespace kestrel::platform
