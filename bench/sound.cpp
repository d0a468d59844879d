// Sound mixing: the runtime's mixer against SDL_mixer, both rendering the same seconds of
// 16-bit stereo audio at 22050 Hz into memory, in 512-frame buffers, for 8 and 32 voices of
// the same four tones (both load the same WAV bytes) at different volumes and pans. The two
// take turns in rounds; the medians of the CPU time per second of audio count.
//
// SDL_mixer mixes only inside its audio callback. This program defines SDL_OpenAudioDevice
// itself, so that Mix_OpenAudio hands the callback over instead of starting a device thread,
// and calls it here like our mixer's Render.
// Prints one line per voice count and last `sound: ours/sdl_mixer 8 voices = A, 32 voices = B`.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "media/mixer_c.h"
#include "media/sound_c.h"
#include "platform/clock.h"

using namespace kestrel;

namespace {

constexpr int kRate = 22050;
constexpr int kBufferFrames = 512;
constexpr int kBufferBytes = kBufferFrames * 4;
constexpr double kSecondsPerRun = 10;
constexpr double kToneSeconds = 11;   // every voice sounds through a whole run
constexpr int kRounds = 9;
constexpr int kFakeDevice = 77;

SDL_AudioCallback sdlMixerCallback = nullptr;
void* sdlMixerUser = nullptr;

void PutLe(std::string& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += char(uint8_t(value >> (8 * i)));
}

// A 16-bit tone of `hertz`, the right side (if any) a fifth above.
std::string ToneWav(int channels, int rate, double hertz) {
    int frames = int(kToneSeconds * rate);
    std::string data;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            PutLe(data, uint16_t(int16_t(12000 * std::sin(2 * M_PI * hertz * (c ? 1.5 : 1) * i / rate))), 2);
    std::string out = "RIFF";
    PutLe(out, 36 + data.size(), 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, uint64_t(channels), 2);
    PutLe(out, uint64_t(rate), 4);
    PutLe(out, uint64_t(rate * channels * 2), 4);
    PutLe(out, uint64_t(channels * 2), 2);
    PutLe(out, 16, 2);
    out += "data";
    PutLe(out, data.size(), 4);
    return out + data;
}

struct VoiceSetting {
    double volume;   // linear
    double left, right;
};

VoiceSetting SettingOf(int voice, int voices) {
    double pan = voices > 1 ? -1 + 2.0 * voice / (voices - 1) : 0;
    return {0.5 + 0.5 * (voice % 5) / 4, std::min(1.0, 1 - pan), std::min(1.0, 1 + pan)};
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double RmsOf(const std::vector<int16_t>& samples) {
    double sum = 0;
    for (int16_t s : samples) sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

// CPU milliseconds per second of audio for `render` filling buffer after buffer.
template <typename Render>
double MsPerSecond(Render render, std::vector<int16_t>& buffer) {
    int buffers = int(kSecondsPerRun * kRate / kBufferFrames);
    double start = platform::ProcessCpuMs();
    for (int i = 0; i < buffers; ++i) render(reinterpret_cast<uint8_t*>(buffer.data()));
    return (platform::ProcessCpuMs() - start) / kSecondsPerRun;
}

struct Ours {
    std::unique_ptr<Mixer> mixer;
    std::vector<SampleBlock> blocks;

    bool Load(const std::vector<std::string>& wavs) {
        platform::AudioFormat format;
        format.sampleRate = kRate;
        mixer = std::make_unique<Mixer>(format);
        blocks.resize(wavs.size());
        for (size_t i = 0; i < wavs.size(); ++i)
            if (!DecodeSound(reinterpret_cast<const uint8_t*>(wavs[i].data()), wavs[i].size(), kRate, blocks[i]))
                return false;
        return true;
    }
    double Run(int voices, std::vector<int16_t>& buffer) {
        for (int v = 0; v < kMixerVoices; ++v) mixer->Stop(v);
        for (int v = 0; v < voices; ++v) {
            VoiceSetting s = SettingOf(v, voices);
            mixer->Attach(v, &blocks[size_t(v) % blocks.size()]);
            mixer->Play(v, {float(s.volume * s.left), float(s.volume * s.right)}, true);
        }
        return MsPerSecond([&](uint8_t* out) { mixer->Render(out, kBufferBytes); }, buffer);
    }
};

struct Reference {
    std::vector<Mix_Chunk*> chunks;

    bool Load(const std::vector<std::string>& wavs) {
        for (const std::string& wav : wavs) {
            Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), int(wav.size())), 1);
            if (!chunk) return false;
            chunks.push_back(chunk);
        }
        return true;
    }
    double Run(int voices, std::vector<int16_t>& buffer) {
        Mix_HaltChannel(-1);
        for (int v = 0; v < voices; ++v) {
            VoiceSetting s = SettingOf(v, voices);
            Mix_PlayChannel(v, chunks[size_t(v) % chunks.size()], 0);
            Mix_Volume(v, int(s.volume * MIX_MAX_VOLUME));
            Mix_SetPanning(v, Uint8(s.left * 255), Uint8(s.right * 255));
        }
        return MsPerSecond([](uint8_t* out) { sdlMixerCallback(sdlMixerUser, out, kBufferBytes); }, buffer);
    }
    void Free() {
        Mix_HaltChannel(-1);
        for (Mix_Chunk* chunk : chunks) Mix_FreeChunk(chunk);
        chunks.clear();
    }
};

}  // namespace

// Takes SDL_mixer's device request: the callback is kept and the format granted as asked.
extern "C" SDL_AudioDeviceID SDL_OpenAudioDevice(const char*, int, const SDL_AudioSpec* desired,
                                                 SDL_AudioSpec* obtained, int) {
    sdlMixerCallback = desired->callback;
    sdlMixerUser = desired->userdata;
    *obtained = *desired;
    obtained->silence = 0;
    obtained->size = Uint32(desired->samples) * desired->channels * SDL_AUDIO_BITSIZE(desired->format) / 8;
    return kFakeDevice;
}

int main() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, kBufferFrames) != 0 || !sdlMixerCallback) {
        std::fprintf(stderr, "SDL_mixer did not open: %s\n", Mix_GetError());
        return 1;
    }
    Mix_AllocateChannels(32);
    std::vector<std::string> wavs = {ToneWav(1, 22050, 440), ToneWav(2, 22050, 330), ToneWav(1, 44100, 550),
                                     ToneWav(2, 11025, 220)};
    Ours ours;
    Reference reference;
    if (!ours.Load(wavs) || !reference.Load(wavs)) {
        std::fprintf(stderr, "a tone did not load: %s\n", Mix_GetError());
        reference.Free();
        Mix_CloseAudio();
        return 1;
    }
    const int voiceCounts[2] = {8, 32};
    std::vector<double> oursMs[2], referenceMs[2];
    std::vector<int16_t> buffer(kBufferFrames * 2);
    double oursRms[2] = {}, referenceRms[2] = {};
    for (int round = 0; round < kRounds; ++round) {
        for (int n = 0; n < 2; ++n) {
            bool oursFirst = (round + n) % 2 == 0;
            for (int side = 0; side < 2; ++side) {
                if ((side == 0) == oursFirst) {
                    oursMs[n].push_back(ours.Run(voiceCounts[n], buffer));
                    oursRms[n] = RmsOf(buffer);
                } else {
                    referenceMs[n].push_back(reference.Run(voiceCounts[n], buffer));
                    referenceRms[n] = RmsOf(buffer);
                }
            }
        }
    }
    double ratio[2];
    for (int n = 0; n < 2; ++n) {
        double o = Median(oursMs[n]), r = Median(referenceMs[n]);
        ratio[n] = o / r;
        std::printf("%2d voices: ours %.3f ms, SDL_mixer %.3f ms of CPU per second of audio "
                    "(last buffer RMS %.0f and %.0f)\n",
                    voiceCounts[n], o, r, oursRms[n], referenceRms[n]);
    }
    reference.Free();
    Mix_CloseAudio();
    std::printf("sound: ours/sdl_mixer 8 voices = %.2f, 32 voices = %.2f\n", ratio[0], ratio[1]);
    return 0;
}
