// Platform audio: the default output device, filled by a render function on the device's own
// thread, and the conversion of decoded sounds to the device's rate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrel::platform {

enum class AudioSampleType { U8, S8, S16, U16, S32, F32 };

struct AudioFormat {
    int sampleRate = 22050;       // frames per second
    int channels = 2;             // interleaved; beyond two the front left and right come first
    AudioSampleType type = AudioSampleType::S16;  // native byte order
    int bufferFrames = 512;       // frames render is asked for at a time
};

// Fills `bytes` bytes (whole frames of the obtained format) at `out`; runs on the device thread.
using AudioRender = void (*)(void* user, uint8_t* out, int bytes);

// Opens the default output device asking for `wanted` and taking what the device really gives
// (rate, sample type and channels may differ; *obtained tells). The device stays silent until
// AudioStart. False, with the reason (Windows-1252) in *whyNot, when there is no usable device.
bool AudioOpen(const AudioFormat& wanted, AudioRender render, void* user, AudioFormat* obtained,
               std::string* whyNot);
void AudioStart();     // render begins to be called
void AudioClose();     // after this render is never called again; the audio layer is shut
void AudioLock();      // while locked render is not running; hold it only for tiny changes
void AudioUnlock();

// Decoded little-endian samples (whole frames of 1 or 2 channels) converted to `outputRate` as
// native 16-bit samples of the same channel count. False when the input is malformed, the
// result would take more than maxBytes, or memory ran out (then *outOfMemory is set).
bool ConvertToRate(const uint8_t* samples, size_t bytes, AudioSampleType type, int channels,
                   int inputRate, int outputRate, size_t maxBytes, std::vector<int16_t>* out,
                   bool* outOfMemory);

}  // namespace kestrel::platform
