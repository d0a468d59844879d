// The sound mixer: a fixed set of voices, each playing a decoded sample block once with a
// gain per side, summed into the device's format with saturation.
//
// Render runs on the audio device's thread; the other calls come from the game thread. Each
// voice's play state (playing, position, a change count) is one atomic word, so neither side
// ever waits for the other. Attach is the exception: the block pointer may only change while
// Render cannot run (device locked or closed), which also makes freeing the old block safe.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/audio.h"

namespace kestrel {

constexpr int kMixerVoices = 512;
constexpr int kMixChunkFrames = 1024;

// A sound at the device's rate: native 16-bit samples, interleaved, 1 or 2 channels.
struct SampleBlock {
    int channels = 1;
    uint32_t frames = 0;
    std::vector<int16_t> samples;
};

struct VoiceGains {
    float left = 1;   // linear factors; 0 is silence
    float right = 1;
};

class Mixer {
public:
    explicit Mixer(const platform::AudioFormat& format = platform::AudioFormat());
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void SetOutput(const platform::AudioFormat& format);  // only while Render cannot run
    void Attach(int voice, const SampleBlock* block);     // only while Render cannot run; stops it

    // Plays once from the voice's position (from 0 when it sits at the end, or with fromStart).
    void Play(int voice, VoiceGains gains, bool fromStart);
    void Stop(int voice);                     // silent from the next Render on, rewound to 0
    bool Playing(int voice) const;
    uint32_t Position(int voice) const;       // frames played of the current block

    void Render(uint8_t* out, size_t bytes);  // whole frames of the output format

private:
    struct Voice {
        std::atomic<uint64_t> state{0};       // change count, playing bit, position
        std::atomic<float> left{0};
        std::atomic<float> right{0};
        const SampleBlock* block = nullptr;
    };

    void MixVoice(Voice& voice, int frames);
    void WriteOutput(uint8_t* out, int frames) const;

    platform::AudioFormat output;
    Voice voices[kMixerVoices];
    float mix[kMixChunkFrames * 2];            // left, right
};

size_t FrameBytes(const platform::AudioFormat& format);  // one frame of that format

}  // namespace kestrel
