// The sound mixer: gained voices summed in floats, written to the device format with
// saturation.
#include "media/mixer_c.h"

#include <algorithm>
#include <cstring>

namespace kestrel {

namespace {

using platform::AudioSampleType;

// The state word packs three fields: bits 0 to 31 hold the position in frames, bit 32 is the
// playing flag, and bits 33 and up hold the change count. For example, count 2, playing, position
// 100 packs as (2 << 33) | (1 << 32) | 100.
constexpr uint64_t kPositionMask = 0xFFFFFFFFu;
constexpr uint64_t kPlayingBit = uint64_t(1) << 32;
constexpr int kChangeShift = 33;
constexpr float kLowest16 = -32768.0f;
constexpr float kHighest16 = 32767.0f;
constexpr uint32_t kBlockFrames = 8;

// The position must fit in 32 bits. Count bits that are shifted past bit 63 are dropped, so the
// count wraps.
uint64_t PackState(uint64_t changes, bool playing, uint32_t position) {
    return (changes << kChangeShift) | (playing ? kPlayingBit : 0) | position;
}

uint64_t Changes(uint64_t state) { return state >> kChangeShift; }
bool IsPlaying(uint64_t state) { return (state & kPlayingBit) != 0; }
uint32_t PositionOf(uint64_t state) { return uint32_t(state & kPositionMask); }

bool IsVoice(int voice) { return voice >= 0 && voice < kMixerVoices; }

// The mix buffer holds interleaved left/right floats and is added to, not overwritten. Each mono
// sample feeds both sides, each side scaled by its own gain.
void AddMonoFrames(const int16_t* in, uint32_t frames, float left, float right, float* mix) {
    for (uint32_t i = 0; i < frames; ++i) {
        float sample = in[i];
        mix[2 * i] += sample * left;
        mix[2 * i + 1] += sample * right;
    }
}

// The left input sample is scaled by the left gain and the right input sample by the right gain.
// The two sides never cross.
void AddStereoFrames(const int16_t* in, uint32_t frames, float left, float right, float* mix) {
    for (uint32_t i = 0; i < frames; ++i) {
        mix[2 * i] += in[2 * i] * left;
        mix[2 * i + 1] += in[2 * i + 1] * right;
    }
}

// Whole blocks of a fixed size first: their loops have a known count, which the compiler
// turns into vector code.
template <typename AddFrames>
void AddInBlocks(AddFrames add, const int16_t* in, int channels, uint32_t frames, float left,
                 float right, float* mix) {
    // For example, 21 frames run as two blocks of 8, then a tail of 5. The input steps by i *
    // channels samples, but the mix always steps by two floats per frame. When frames is a
    // multiple of 8, the tail call gets 0 frames and adds nothing.
    uint32_t whole = frames - frames % kBlockFrames;
    for (uint32_t i = 0; i < whole; i += kBlockFrames) add(in + i * channels, kBlockFrames, left, right, mix + 2 * i);
    add(in + whole * channels, frames - whole, left, right, mix + 2 * whole);
}

// The sum of many voices can leave the 16-bit range; it saturates at -32768 and 32767 rather than
// wrapping.
float Clamp16(float x) { return std::min(std::max(x, kLowest16), kHighest16); }

struct ToS16 { int16_t operator()(float x) const { return int16_t(Clamp16(x)); } };
// This shifts the clamped value up by 32768, so -32768 becomes 0 and 32767 becomes 65535.
struct ToU16 { uint16_t operator()(float x) const { return uint16_t(int(Clamp16(x)) + 32768); } };
// Integer division truncates toward zero, so 32767 becomes 127, -32768 becomes -128, and -300
// becomes -1.
struct ToS8 { int8_t operator()(float x) const { return int8_t(int(Clamp16(x)) / 256); } };
// 32767 / 256 + 128 gives 255, and -32768 / 256 + 128 gives 0.
struct ToU8 { uint8_t operator()(float x) const { return uint8_t(int(Clamp16(x)) / 256 + 128); } };
struct ToS32 { int32_t operator()(float x) const { return int32_t(Clamp16(x) * 65536.0f); } };
struct ToF32 {
    // This path skips Clamp16. It scales by 1/32768 and saturates to -1 .. 1 instead.
    float operator()(float x) const { return std::min(std::max(x / 32768.0f, -1.0f), 1.0f); }
};

template <typename Sample>
void Store(uint8_t* out, size_t index, Sample value) {
    // Copying byte by byte puts no alignment requirement on `out`.
    std::memcpy(out + index * sizeof(Sample), &value, sizeof(Sample));
}

// Converted in blocks of a known size (vector code), then copied out whatever the alignment.
template <typename Convert>
void WriteSamples(const float* mix, size_t count, uint8_t* out, Convert convert) {
    using Sample = decltype(convert(0.0f));
    // A block is 16 samples, which is 8 stereo frames. For example, 40 samples convert as two full
    // blocks, and the last 8 go one at a time through Store.
    constexpr size_t kBlock = 2 * kBlockFrames;
    Sample block[kBlock];
    size_t whole = count - count % kBlock;
    for (size_t i = 0; i < whole; i += kBlock) {
        for (size_t k = 0; k < kBlock; ++k) block[k] = convert(mix[i + k]);
        std::memcpy(out + i * sizeof(Sample), block, sizeof block);
    }
    for (size_t i = whole; i < count; ++i) Store(out, i, convert(mix[i]));
}

// The stereo mix as `channels` channels: mono takes the mean, extra channels stay silent.
template <typename Convert>
void WriteFrames(const float* mix, int frames, int channels, uint8_t* out, Convert convert) {
    // Stereo output is a straight conversion. Mono output gets the mean of both sides. With three
    // or more channels, channels 0 and 1 carry left and right and every other channel gets the
    // converted 0.
    if (channels == 2) {
        WriteSamples(mix, size_t(frames) * 2, out, convert);
    } else if (channels == 1) {
        for (int f = 0; f < frames; ++f) Store(out, size_t(f), convert((mix[2 * f] + mix[2 * f + 1]) * 0.5f));
    } else {
        auto silence = convert(0.0f);
        for (int f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                Store(out, size_t(f) * channels + c, c < 2 ? convert(mix[2 * f + c]) : silence);
    }
}

// A type not listed here counts as 2 bytes.
size_t SampleBytes(AudioSampleType type) {
    switch (type) {
        case AudioSampleType::U8:
        case AudioSampleType::S8: return 1;
        case AudioSampleType::S16:
        case AudioSampleType::U16: return 2;
        case AudioSampleType::S32:
        case AudioSampleType::F32: return 4;
    }
    return 2;
}

}  // namespace

// At least one channel is counted, so the result is never zero for a listed type. For example, S16
// stereo gives 4 bytes.
size_t FrameBytes(const platform::AudioFormat& format) {
    return SampleBytes(format.type) * size_t(std::max(format.channels, 1));
}

Mixer::Mixer(const platform::AudioFormat& format) : output(format) {}

void Mixer::SetOutput(const platform::AudioFormat& format) { output = format; }

// Stop runs first: the voice is not playing, its position is rewound to 0, and its change count is
// bumped before the block pointer changes.
void Mixer::Attach(int voice, const SampleBlock* block) {
    if (!IsVoice(voice)) return;
    Stop(voice);
    voices[voice].block = block;
}

// The gains are stored before the releasing exchange. A mix that acquires the new state therefore
// sees these gains.
void Mixer::Play(int voice, VoiceGains gains, bool fromStart) {
    if (!IsVoice(voice) || !voices[voice].block || voices[voice].block->frames == 0) return;
    Voice& v = voices[voice];
    v.left.store(gains.left, std::memory_order_relaxed);
    v.right.store(gains.right, std::memory_order_relaxed);
    uint64_t old = v.state.load(std::memory_order_relaxed);
    uint64_t next = 0;
    do {
        uint32_t position = PositionOf(old);
        // Playing resumes from the kept position, unless fromStart is set or the voice sits at the
        // end. For example, position 100 of a 100-frame block restarts at 0.
        if (fromStart || position >= v.block->frames) position = 0;
        // Bumping the count makes any in-flight MixVoice exchange fail, so its older position
        // cannot overwrite this play.
        next = PackState(Changes(old) + 1, true, position);
    } while (!v.state.compare_exchange_weak(old, next, std::memory_order_release, std::memory_order_relaxed));
}

void Mixer::Stop(int voice) {
    if (!IsVoice(voice)) return;
    std::atomic<uint64_t>& state = voices[voice].state;
    uint64_t old = state.load(std::memory_order_relaxed);
    // Stop clears the playing bit, sets the position to 0 and bumps the count, whatever the
    // previous state was.
    while (!state.compare_exchange_weak(old, PackState(Changes(old) + 1, false, 0),
                                        std::memory_order_release, std::memory_order_relaxed)) {
    }
}

bool Mixer::Playing(int voice) const {
    return IsVoice(voice) && IsPlaying(voices[voice].state.load(std::memory_order_acquire));
}

uint32_t Mixer::Position(int voice) const {
    return IsVoice(voice) ? PositionOf(voices[voice].state.load(std::memory_order_acquire)) : 0;
}

// Adds up to `frames` frames of a playing voice. Should the game thread change the voice
// meanwhile, its change wins and the position reached here is dropped.
void Mixer::MixVoice(Voice& voice, int frames) {
    uint64_t state = voice.state.load(std::memory_order_acquire);
    const SampleBlock* block = voice.block;
    if (!IsPlaying(state) || !block) return;
    // For example, with a block of 1000 frames, position 900 and a 1024-frame chunk, count is 100.
    // Reached is then 1000, so the voice stops playing.
    uint32_t position = std::min(PositionOf(state), block->frames);
    uint32_t count = std::min(uint32_t(frames), block->frames - position);
    float left = voice.left.load(std::memory_order_relaxed);
    float right = voice.right.load(std::memory_order_relaxed);
    const int16_t* in = block->samples.data() + size_t(position) * block->channels;
    // When both gains are zero, the voice still advances its position, so a silent voice keeps its
    // timing.
    if (left != 0 || right != 0) {
        if (block->channels == 1) AddInBlocks(AddMonoFrames, in, 1, count, left, right, mix);
        else AddInBlocks(AddStereoFrames, in, 2, count, left, right, mix);
    }
    uint32_t reached = position + count;
    uint64_t next = PackState(Changes(state), reached < block->frames, reached);
    // The exchange succeeds only if the word still equals the snapshot. Any Play or Stop in
    // between has bumped the count, and its state is kept.
    voice.state.compare_exchange_strong(state, next, std::memory_order_relaxed);
}

void Mixer::WriteOutput(uint8_t* out, int frames) const {
    int channels = output.channels;
    switch (output.type) {
        case AudioSampleType::U8: WriteFrames(mix, frames, channels, out, ToU8()); break;
        case AudioSampleType::S8: WriteFrames(mix, frames, channels, out, ToS8()); break;
        case AudioSampleType::S16: WriteFrames(mix, frames, channels, out, ToS16()); break;
        case AudioSampleType::U16: WriteFrames(mix, frames, channels, out, ToU16()); break;
        case AudioSampleType::S32: WriteFrames(mix, frames, channels, out, ToS32()); break;
        case AudioSampleType::F32: WriteFrames(mix, frames, channels, out, ToF32()); break;
    }
}

// Frames are mixed in chunks of at most kMixChunkFrames, because that is all the mix buffer holds.
// For example, 4102 bytes of S16 stereo give chunks of 1024 and 1 frames, and the 2 leftover bytes
// are zeroed.
void Mixer::Render(uint8_t* out, size_t bytes) {
    size_t frameBytes = FrameBytes(output);
    size_t frames = bytes / frameBytes;
    while (frames > 0) {
        int chunk = int(std::min<size_t>(frames, kMixChunkFrames));
        // Only the floats this chunk uses are cleared, because each voice adds into the buffer.
        std::fill(mix, mix + 2 * chunk, 0.0f);
        for (Voice& voice : voices) MixVoice(voice, chunk);
        WriteOutput(out, chunk);
        out += size_t(chunk) * frameBytes;
        frames -= size_t(chunk);
    }
    std::memset(out, 0, bytes % frameBytes);
}

}  // namespace kestrel
