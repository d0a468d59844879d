// The WAV reader: RIFF files of PCM or float samples into a WavSound.
//
// PCM of 8, 16, 24 or 32 bits, 32-bit float, and both again inside WAVE_FORMAT_EXTENSIBLE;
// mono or stereo. Chunks are walked by their own sizes up to the real end of the bytes (the
// RIFF size is often wrong), and every size is compared with the bytes left before use, so a
// hostile file can neither read outside the buffer nor make the reader allocate more than
// kMaxWavDataBytes.
#include "media/wav_c.h"

#include <cstring>
#include <new>
#include <utility>

#include "base/errors.h"

namespace kestrel {
namespace {

constexpr size_t kRiffHeaderBytes = 12;
constexpr size_t kChunkHeaderBytes = 8;
constexpr uint32_t kMinFormatBytes = 16;
constexpr uint32_t kExtensionBytes = 22;
constexpr uint32_t kTagPcm = 1;
constexpr uint32_t kTagFloat = 3;
constexpr uint32_t kTagExtensible = 0xFFFE;
constexpr int kMaxChannels = 2;
constexpr uint32_t kBitsPerByte = 8;
constexpr size_t kPackedSampleBytes = 3;  // 24-bit PCM as stored
constexpr size_t kWidenedSampleBytes = 4;

// An extensible sub-format GUID is the plain format tag (32 bits) followed by these 12 bytes.
constexpr size_t kGuidTailBytes = 12;
constexpr uint8_t kGuidTail[kGuidTailBytes] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                               0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint32_t LoadU16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t LoadU32(const uint8_t* p) { return LoadU16(p) | LoadU16(p + 2) << 16; }

// Little-endian fields read in order from a block of known length.
struct FieldReader {
    const uint8_t* data;
    size_t left;

    const uint8_t* Take(size_t n) {
        if (n > left) return nullptr;
        const uint8_t* p = data;
        data += n;
        left -= n;
        return p;
    }
    bool U16(uint32_t& out) {
        const uint8_t* p = Take(2);
        if (p) out = LoadU16(p);
        return p != nullptr;
    }
    bool U32(uint32_t& out) {
        const uint8_t* p = Take(4);
        if (p) out = LoadU32(p);
        return p != nullptr;
    }
};

struct Chunk {
    const uint8_t* id = nullptr;
    uint32_t size = 0;
    const uint8_t* body = nullptr;
    size_t available = 0;  // bytes of the body that are really in the file

    bool Is(const char* name) const { return std::memcmp(id, name, 4) == 0; }
    bool Complete() const { return size <= available; }
};

// Steps from chunk to chunk; a chunk that claims more than is left ends the walk after it.
struct ChunkWalker {
    const uint8_t* data;
    size_t size;
    size_t pos = kRiffHeaderBytes;

    bool Next(Chunk& chunk) {
        if (size - pos < kChunkHeaderBytes) return false;
        chunk.id = data + pos;
        chunk.size = LoadU32(data + pos + 4);
        pos += kChunkHeaderBytes;
        chunk.body = data + pos;
        chunk.available = size - pos;
        if (!chunk.Complete()) {
            pos = size;
            return true;
        }
        pos += chunk.size;
        if ((chunk.size & 1) && pos < size) ++pos;  // pad byte; may be missing at the very end
        return true;
    }
};

struct WavLayout {
    uint32_t tag = 0;
    uint32_t channels = 0;
    uint32_t sampleRate = 0;
    uint32_t blockAlign = 0;
    uint32_t bits = 0;
};

bool HasRiffWaveHeader(const uint8_t* bytes, size_t size) {
    return size >= kRiffHeaderBytes && std::memcmp(bytes, "RIFF", 4) == 0 &&
           std::memcmp(bytes + 8, "WAVE", 4) == 0;
}

// Replaces the extensible tag by the tag its sub-format GUID names.
// The fields reader ends at the chunk's end, so a chunk shorter than 40 bytes fails here.
bool ReadExtension(FieldReader& fields, WavLayout& layout) {
    uint32_t extensionSize = 0, validBits = 0, channelMask = 0;
    if (!fields.U16(extensionSize) || extensionSize < kExtensionBytes || !fields.U16(validBits) ||
        !fields.U32(channelMask) || !fields.U32(layout.tag))
        return false;
    const uint8_t* guidTail = fields.Take(kGuidTailBytes);
    return guidTail && std::memcmp(guidTail, kGuidTail, kGuidTailBytes) == 0 && validBits <= layout.bits;
}

bool ReadFormatFields(const Chunk& chunk, WavLayout& layout) {
    if (chunk.size < kMinFormatBytes || !chunk.Complete()) return false;
    FieldReader fields{chunk.body, chunk.size};
    uint32_t byteRate = 0;
    if (!fields.U16(layout.tag) || !fields.U16(layout.channels) || !fields.U32(layout.sampleRate) ||
        !fields.U32(byteRate) || !fields.U16(layout.blockAlign) || !fields.U16(layout.bits))
        return false;
    return layout.tag != kTagExtensible || ReadExtension(fields, layout);
}

bool SampleFormatFor(const WavLayout& layout, WavSampleFormat& format) {
    if (layout.tag == kTagFloat) {
        format = WavSampleFormat::F32;
        return layout.bits == 32;
    }
    if (layout.tag != kTagPcm) return false;
    switch (layout.bits) {
        case 8: format = WavSampleFormat::U8; return true;
        case 16: format = WavSampleFormat::S16; return true;
        case 24:
        case 32: format = WavSampleFormat::S32; return true;
        default: return false;
    }
}

bool ReadFormat(const Chunk& chunk, WavLayout& layout, WavSound& sound) {
    if (!ReadFormatFields(chunk, layout) || !SampleFormatFor(layout, sound.format)) return false;
    if (layout.channels < 1 || layout.channels > kMaxChannels) return false;
    if (layout.sampleRate < uint32_t(kMinWavSampleRate) || layout.sampleRate > uint32_t(kMaxWavSampleRate))
        return false;
    if (layout.blockAlign != layout.channels * layout.bits / kBitsPerByte) return false;
    sound.channels = int(layout.channels);
    sound.sampleRate = int(layout.sampleRate);
    return true;
}

// 24-bit samples become the same value shifted left by 8 bits: a zero byte goes below.
void WidenPacked24(const uint8_t* in, size_t samples, uint8_t* out) {
    for (size_t i = 0; i < samples; ++i, in += kPackedSampleBytes, out += kWidenedSampleBytes) {
        out[0] = 0;
        std::memcpy(out + 1, in, kPackedSampleBytes);
    }
}

bool CopySamples(const Chunk& chunk, const WavLayout& layout, WavSound& sound) {
    if (!chunk.Complete() || chunk.size > kMaxWavDataBytes) return false;
    size_t frames = chunk.size / layout.blockAlign;
    size_t samples = frames * layout.channels;
    size_t outBytes = samples * size_t(WavBytesPerSample(sound.format));
    if (frames == 0 || outBytes > kMaxWavDataBytes) return false;
    if (layout.bits == kPackedSampleBytes * kBitsPerByte) {
        sound.samples.resize(outBytes);
        WidenPacked24(chunk.body, samples, sound.samples.data());
    } else {
        sound.samples.assign(chunk.body, chunk.body + outBytes);
    }
    return true;
}

bool ParseWav(const uint8_t* bytes, size_t size, WavSound& sound) {
    if (!HasRiffWaveHeader(bytes, size)) return false;
    ChunkWalker chunks{bytes, size};
    WavLayout layout;
    bool haveFormat = false;
    Chunk chunk;
    while (chunks.Next(chunk)) {
        if (chunk.Is("data")) return haveFormat && CopySamples(chunk, layout, sound);
        if (chunk.Is("fmt ") && !haveFormat) {
            if (!ReadFormat(chunk, layout, sound)) return false;
            haveFormat = true;
        }
    }
    return false;
}

}  // namespace

bool ReadWav(const uint8_t* bytes, size_t size, WavSound& out) {
    WavSound sound;
    bool ok = false;
    try {
        ok = ParseWav(bytes, bytes ? size : 0, sound);
    } catch (const std::bad_alloc&) {
        RuntimeError(kErrorNoStorage);
    }
    out = ok ? std::move(sound) : WavSound();
    return ok;
}

}  // namespace kestrel
