// WAV files: the RIFF reader behind sound slots.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel {

constexpr size_t kMaxWavDataBytes = size_t(256) << 20;  // larger sample data is refused
constexpr int kMinWavSampleRate = 1000;                  // rates outside this range are refused
constexpr int kMaxWavSampleRate = 384000;

enum class WavSampleFormat { U8, S16, S32, F32 };  // 24-bit PCM arrives widened to S32

struct WavSound {
    int channels = 0;                 // 1 or 2
    int sampleRate = 0;               // frames per second
    WavSampleFormat format = WavSampleFormat::S16;
    std::vector<uint8_t> samples;     // interleaved little-endian samples, whole frames only
};

// Bytes one sample of this format takes in WavSound::samples.
constexpr int WavBytesPerSample(WavSampleFormat format) {
    return format == WavSampleFormat::U8 ? 1 : format == WavSampleFormat::S16 ? 2 : 4;
}

// Reads a whole WAV file held in memory. False (and `out` emptied) for anything not accepted;
// memory that cannot be had for the samples is runtime error 7.
bool ReadWav(const uint8_t* bytes, size_t size, WavSound& out);

}  // namespace kestrel
