// Audio output and sample conversion through SDL's audio layer.
#include "platform/audio.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "platform/code_page.h"
#include "platform/sdl/sdl_c.h"

namespace kestrel::platform {

namespace {

constexpr int kAllowedChanges =
    SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE;
constexpr size_t kConvertChunkFrames = 16384;
constexpr size_t kSilenceChunkFrames = 1024;

SDL_AudioDeviceID device = 0;

struct SampleTypeFormats {
    AudioSampleType type;
    SDL_AudioFormat native;
    SDL_AudioFormat littleEndian;
};

constexpr SampleTypeFormats kSampleTypes[] = {
    {AudioSampleType::U8, AUDIO_U8, AUDIO_U8},          {AudioSampleType::S8, AUDIO_S8, AUDIO_S8},
    {AudioSampleType::S16, AUDIO_S16SYS, AUDIO_S16LSB}, {AudioSampleType::U16, AUDIO_U16SYS, AUDIO_U16LSB},
    {AudioSampleType::S32, AUDIO_S32SYS, AUDIO_S32LSB}, {AudioSampleType::F32, AUDIO_F32SYS, AUDIO_F32LSB},
};

const SampleTypeFormats& FormatsOf(AudioSampleType type) {
    for (const SampleTypeFormats& formats : kSampleTypes)
        if (formats.type == type) return formats;
    return kSampleTypes[2];
}

bool TypeFromSdl(SDL_AudioFormat format, AudioSampleType* type) {
    for (const SampleTypeFormats& formats : kSampleTypes)
        if (formats.native == format) {
            *type = formats.type;
            return true;
        }
    return false;
}

// ALSA prints its own lines to standard error when no card answers (SDL does not reach its
// error handler); the error log's "No sound device" line says it once. SDL loads the same
// library by the same name, so the handler set here is the one its ALSA calls meet; the
// library stays loaded for the handler's sake.
void AlsaQuiet(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    auto setHandler = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"));
    if (setHandler) setHandler(AlsaQuiet);
}

SDL_AudioDeviceID OpenDefault(SDL_AudioSpec& wanted, SDL_AudioSpec& have, int allowed) {
    return SDL_OpenAudioDevice(nullptr, 0, &wanted, &have, allowed);
}

uint8_t SilenceByte(SDL_AudioFormat format, size_t byteIndex) {
    if (format == AUDIO_U8) return 0x80;
    if (format == AUDIO_U16LSB) return byteIndex % 2 == 1 ? 0x80 : 0;
    return 0;
}

// One conversion through an SDL audio stream; the output is collected as it comes.
struct Conversion {
    SDL_AudioStream* stream = nullptr;
    SDL_AudioFormat from = AUDIO_S16LSB;
    size_t inFrameBytes = 0;
    int outFrameBytes = 0;
    size_t wantedSamples = 0;
    size_t limitSamples = 0;
    std::vector<int16_t>* out = nullptr;

    // Moves the whole frames the stream holds to `out`; false past the limit.
    bool Drain() {
        int available = SDL_AudioStreamAvailable(stream);
        available -= available % outFrameBytes;
        if (available <= 0) return available == 0;
        size_t had = out->size();
        if (had + size_t(available) / 2 > limitSamples) return false;
        out->resize(had + size_t(available) / 2);
        int got = SDL_AudioStreamGet(stream, out->data() + had, available);
        if (got < 0) return false;
        out->resize(had + size_t(got) / 2);
        return true;
    }

    bool Put(const uint8_t* bytes, size_t size) {
        return SDL_AudioStreamPut(stream, bytes, static_cast<int>(size)) == 0 && Drain();
    }

    bool PutSamples(const uint8_t* samples, size_t bytes) {
        size_t chunkBytes = kConvertChunkFrames * inFrameBytes;
        for (size_t at = 0; at < bytes; at += chunkBytes)
            if (!Put(samples + at, std::min(chunkBytes, bytes - at))) return false;
        return true;
    }

    // SDL's stream holds back the end of a resampled sound until more input comes, so silence
    // follows the sound until all of its converted length is out; the surplus is cut.
    bool Finish(size_t maxSilenceFrames) {
        std::vector<uint8_t> silence(kSilenceChunkFrames * inFrameBytes);
        for (size_t i = 0; i < silence.size(); ++i) silence[i] = SilenceByte(from, i);
        for (size_t fed = 0; out->size() < wantedSamples && fed < maxSilenceFrames; fed += kSilenceChunkFrames)
            if (!Put(silence.data(), silence.size())) return false;
        if (SDL_AudioStreamFlush(stream) != 0 || !Drain()) return false;
        if (out->size() > wantedSamples) out->resize(wantedSamples);
        return true;
    }
};

}  // namespace

bool AudioOpen(const AudioFormat& wanted, AudioRender render, void* user, AudioFormat* obtained,
               std::string* whyNot) {
    AudioClose();
    QuietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        *whyNot = Cp1252TextFromUtf8(SDL_GetError());
        return false;
    }
    SDL_AudioSpec want{};
    want.freq = wanted.sampleRate;
    want.format = FormatsOf(wanted.type).native;
    want.channels = static_cast<Uint8>(wanted.channels);
    want.samples = static_cast<Uint16>(wanted.bufferFrames);
    want.callback = render;
    want.userdata = user;
    SDL_AudioSpec have{};
    device = OpenDefault(want, have, kAllowedChanges);
    AudioSampleType type = wanted.type;
    if (device != 0 && !TypeFromSdl(have.format, &type)) {
        // A sample type we do not write (another byte order): SDL converts from ours instead.
        SDL_CloseAudioDevice(device);
        device = OpenDefault(want, have, kAllowedChanges & ~SDL_AUDIO_ALLOW_FORMAT_CHANGE);
        type = wanted.type;
    }
    if (device == 0) {
        *whyNot = Cp1252TextFromUtf8(SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    obtained->sampleRate = have.freq;
    obtained->channels = have.channels;
    obtained->type = type;
    obtained->bufferFrames = have.samples;
    return true;
}

void AudioStart() {
    if (device != 0) SDL_PauseAudioDevice(device, 0);
}

void AudioClose() {
    if (device == 0) return;
    SDL_CloseAudioDevice(device);
    device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioLock() {
    if (device != 0) SDL_LockAudioDevice(device);
}

void AudioUnlock() {
    if (device != 0) SDL_UnlockAudioDevice(device);
}

bool ConvertToRate(const uint8_t* samples, size_t bytes, AudioSampleType type, int channels,
                   int inputRate, int outputRate, size_t maxBytes, std::vector<int16_t>* out,
                   bool* outOfMemory) {
    *outOfMemory = false;
    out->clear();
    if (channels < 1 || channels > 2 || inputRate <= 0 || outputRate <= 0) return false;
    Conversion c;
    c.from = FormatsOf(type).littleEndian;
    c.inFrameBytes = size_t(channels) * SDL_AUDIO_BITSIZE(c.from) / 8;
    c.outFrameBytes = channels * 2;
    if (bytes % c.inFrameBytes != 0) return false;
    double wantedFrames = std::floor(double(bytes / c.inFrameBytes) * outputRate / inputRate + 0.5);
    if (wantedFrames * c.outFrameBytes > double(maxBytes)) return false;
    c.wantedSamples = size_t(wantedFrames) * size_t(channels);
    // A second of silence at most goes in after the sound, so little more than a second too much comes out.
    size_t maxSilenceFrames = size_t(inputRate);
    c.limitSamples = c.wantedSamples + (size_t(outputRate) + kConvertChunkFrames) * size_t(channels);
    c.out = out;
    SDL_ClearError();
    c.stream = SDL_NewAudioStream(c.from, Uint8(channels), inputRate, AUDIO_S16SYS, Uint8(channels), outputRate);
    bool ok = false;
    try {
        if (c.stream) {
            out->reserve(c.wantedSamples + kConvertChunkFrames * size_t(channels));
            ok = c.PutSamples(samples, bytes) && c.Finish(maxSilenceFrames);
        }
    } catch (const std::bad_alloc&) {
        SDL_OutOfMemory();
    }
    // SDL says so when its own buffers could not grow.
    *outOfMemory = !ok && std::strcmp(SDL_GetError(), "Out of memory") == 0;
    SDL_FreeAudioStream(c.stream);
    if (!ok) out->clear();
    return ok;
}

}  // namespace kestrel::platform
