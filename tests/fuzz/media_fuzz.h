// One fuzz input through the WAV reader, with the invariants every outcome must keep.
// Shared by the libFuzzer target and by the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/wav_c.h"

namespace kestrel::fuzz {

inline bool WavConsistent(bool accepted, const WavSound& sound) {
    if (!accepted) return sound.channels == 0 && sound.sampleRate == 0 && sound.samples.empty();
    size_t frameBytes = size_t(sound.channels) * size_t(WavBytesPerSample(sound.format));
    return sound.channels >= 1 && sound.channels <= 2 && sound.sampleRate >= kMinWavSampleRate &&
           sound.sampleRate <= kMaxWavSampleRate && !sound.samples.empty() &&
           sound.samples.size() % frameBytes == 0 && sound.samples.size() <= kMaxWavDataBytes;
}

// The sound starts filled, so that a refusal must really empty it.
inline bool WavInput(const uint8_t* data, size_t size) {
    WavSound sound;
    sound.channels = 2;
    sound.sampleRate = 44100;
    sound.samples.assign(16, 0x55);
    return WavConsistent(ReadWav(data, size, sound), sound);
}

}  // namespace kestrel::fuzz
