// The WAV reader: accepted layouts with their exact sample bytes, hostile headers refused,
// every truncation of an accepted file, and the committed fuzz corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/media_fuzz.h"
#include "media/wav_c.h"
#include "support/process.h"

namespace kestrel {
namespace {

// Format tags as written into the fmt chunk's first two bytes; kExtensible is also used as a
// subformat to build a bad case.
constexpr uint32_t kPcm = 1;
constexpr uint32_t kAdpcm = 2;
constexpr uint32_t kFloat = 3;
constexpr uint32_t kExtensible = 0xFFFE;
constexpr uint32_t kUnset = 0xFFFFFFFF;  // a 16-bit field left to the writer
// These offsets hold only when nothing precedes fmt: the 12-byte RIFF/WAVE header plus the 4-byte
// "fmt " id puts the size at 16, the fields at 20, and the rate after the tag and channel count at
// 24.
constexpr size_t kFormatSizeOffset = 16;
constexpr size_t kFormatFieldsOffset = 20;
constexpr size_t kRateOffset = kFormatFieldsOffset + 4;

// Writes the low `bytes` bytes of value in little-endian order and drops the rest: Le(0x1234, 2)
// gives 0x34 then 0x12.
std::string Le(uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(uint8_t(value >> (8 * i)));
    return out;
}

// Each value is cut down to its low byte.
std::string Raw(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += char(uint8_t(v));
    return out;
}

// A chunk with the pad byte an odd body needs; `size` may claim something else.
std::string Chunk(const char* id, const std::string& body, int64_t size = -1) {
    // The pad byte follows the body's real length, not the claimed size: a 7-byte "INFOabc" body
    // makes a 16-byte chunk whose size field reads 7.
    std::string out = id + Le(size < 0 ? body.size() : uint64_t(size), 4) + body;
    if (body.size() % 2) out += '\0';
    return out;
}

// WAV bytes from header fields, each of which a case may set wrong on purpose.
struct WavFile {
    uint32_t tag = kPcm;
    uint32_t channels = 1;
    uint32_t rate = 22050;
    uint32_t bits = 16;
    uint32_t blockAlign = kUnset;     // unset: channels * bits / 8
    uint32_t formatSize = 16;         // 18 and up hold the extension size, 40 the extensible fields
    uint32_t extensionSize = kUnset;  // unset: formatSize - 18
    uint32_t subFormat = kPcm;        // extensible only
    uint32_t validBits = kUnset;      // extensible only; unset: bits
    std::string beforeFormat;         // whole chunks
    std::string beforeData;
    std::string afterData;
    std::string samples;
    int64_t dataSize = -1;            // -1: samples.size()
    bool dataPad = true;              // false: an odd data chunk ends the file without its pad
    bool dataFirst = false;
    int64_t riffSize = -1;            // -1: the true size

    // The byte rate is written as rate times the block align. An extension size is written only
    // when formatSize is at least 18. The extensible fields add the valid bits, a channel mask
    // that depends only on whether there are two channels, the subformat, and twelve fixed GUID
    // bytes. The final resize then cuts the body down or zero-pads it to formatSize, so a size of
    // 14 drops the bits field.
    std::string Format() const {
        uint32_t align = blockAlign == kUnset ? channels * bits / 8 : blockAlign;
        std::string body = Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(uint64_t(rate) * align, 4) +
                           Le(align, 2) + Le(bits, 2);
        if (formatSize >= 18) body += Le(extensionSize == kUnset ? formatSize - 18 : extensionSize, 2);
        if (tag == kExtensible) {
            body += Le(validBits == kUnset ? bits : validBits, 2) + Le(channels == 2 ? 3 : 4, 4);
            // The subformat plus these twelve bytes fill the body up to byte 40; the foreign-GUID
            // case changes the last of them.
            body += Le(subFormat, 4) + Raw({0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
        }
        body.resize(formatSize, '\0');
        return Chunk("fmt ", body);
    }

    std::string Data() const {
        std::string data = Chunk("data", samples, dataSize);
        // Only the trailing pad byte is removed, and only when the body length is odd.
        if (!dataPad && samples.size() % 2) data.pop_back();
        return data;
    }

    std::string Bytes() const {
        // With dataFirst, data comes before fmt and afterData is left out.
        std::string chunks = dataFirst ? beforeFormat + Data() + Format() + beforeData
                                       : beforeFormat + Format() + beforeData + Data() + afterData;
        // The true RIFF size counts the 4-byte "WAVE" id as well as the chunks.
        return "RIFF" + Le(riffSize < 0 ? chunks.size() + 4 : uint64_t(riffSize), 4) + "WAVE" + chunks;
    }
};

WavFile Pcm(uint32_t bits, uint32_t channels, const std::string& samples) {
    WavFile file;
    file.bits = bits;
    file.channels = channels;
    file.samples = samples;
    return file;
}

WavFile Extensible(uint32_t subFormat, uint32_t bits, uint32_t channels, const std::string& samples) {
    WavFile file = Pcm(bits, channels, samples);
    file.tag = kExtensible;
    // A 40-byte format makes the extension size default to 22.
    file.formatSize = 40;
    file.subFormat = subFormat;
    return file;
}

std::string Patched(std::string bytes, size_t offset, const std::string& with) {
    // Overwrites with.size() bytes in place; the length stays the same unless the patch runs past
    // the end.
    return bytes.replace(offset, with.size(), with);
}

// The first `length` bytes in a heap block of exactly that size, so that AddressSanitizer
// sees any read past the end. The sound starts filled: a refusal must empty it.
bool Read(const std::string& bytes, WavSound& sound, size_t length = std::string::npos) {
    // Clamping to the string's size keeps a length past the end, including npos, from making an
    // iterator beyond end().
    std::vector<uint8_t> exact(bytes.begin(), bytes.begin() + std::min(length, bytes.size()));
    sound.channels = 2;
    sound.sampleRate = 8000;
    sound.samples.assign(8, 0x55);
    bool accepted = ReadWav(exact.data(), exact.size(), sound);
    // Checked on every read, accepted or not, so each case also exercises the fuzz harness's
    // consistency rule.
    EXPECT_TRUE(fuzz::WavConsistent(accepted, sound));
    return accepted;
}

struct AcceptedCase {
    std::string name;
    WavFile file;
    WavSampleFormat format;
    std::string expected;  // the sample bytes that must come out
};

std::vector<AcceptedCase> AcceptedCases() {
    const std::string samples16 = Raw({0x01, 0x00, 0xFF, 0xFF, 0x00, 0x80, 0xFF, 0x7F});
    const std::string floats = Le(0x3F800000, 4) + Le(0xBF000000, 4);  // 1.0, -0.5
    std::vector<AcceptedCase> cases;
    auto add = [&](const std::string& name, const WavFile& file, WavSampleFormat format,
                   const std::string& expected) { cases.push_back({name, file, format, expected}); };
    auto same = [&](const std::string& name, const WavFile& file, WavSampleFormat format) {
        add(name, file, format, file.samples);
    };

    same("8-bit mono", Pcm(8, 1, Raw({0x00, 0x80, 0xFF, 0x7F})), WavSampleFormat::U8);
    same("8-bit stereo", Pcm(8, 2, Raw({0x10, 0xF0, 0x20, 0xE0})), WavSampleFormat::U8);
    same("16-bit mono", Pcm(16, 1, samples16), WavSampleFormat::S16);
    same("16-bit stereo", Pcm(16, 2, samples16), WavSampleFormat::S16);
    // The 8 bytes form one frame of two 32-bit samples.
    same("32-bit stereo", Pcm(32, 2, samples16), WavSampleFormat::S32);
    WavFile floatFile = Pcm(32, 1, floats);
    floatFile.tag = kFloat;
    same("float mono", floatFile, WavSampleFormat::F32);
    floatFile.channels = 2;
    floatFile.formatSize = 18;
    // 18 bytes adds a zero extension-size field after the bits.
    same("float stereo, 18-byte format", floatFile, WavSampleFormat::F32);
    same("extensible 16-bit stereo", Extensible(kPcm, 16, 2, samples16), WavSampleFormat::S16);
    same("extensible float mono", Extensible(kFloat, 32, 1, floats), WavSampleFormat::F32);
    WavFile longFormat = Extensible(kPcm, 8, 1, Raw({1, 2, 3}));
    longFormat.formatSize = 48;
    // 48 bytes leaves 8 zero bytes after the extensible fields, which the reader must skip.
    same("extensible with a longer format chunk", longFormat, WavSampleFormat::U8);
    WavFile valid20 = Extensible(kPcm, 24, 1, Raw({0x10, 0x20, 0x30}));
    valid20.validBits = 20;
    add("extensible 24-bit container of 20 valid bits", valid20, WavSampleFormat::S32,
        Raw({0x00, 0x10, 0x20, 0x30}));
    WavFile pcm18 = Pcm(16, 1, samples16);
    pcm18.formatSize = 18;
    same("PCM with an 18-byte format", pcm18, WavSampleFormat::S16);

    WavFile chunks = Pcm(16, 2, samples16);
    chunks.beforeFormat = Chunk("JUNK", std::string(6, '\0'));
    // The LIST body has 7 bytes and so gets a pad byte; the cue chunk is empty.
    chunks.beforeData = Chunk("LIST", "INFOabc") + Chunk("cue ", "");
    chunks.afterData = Chunk("LIST", "INFOxy");
    // A RIFF size of 4 is far too small, yet the case expects acceptance.
    chunks.riffSize = 4;
    same("chunks around fmt and data (odd LIST padded), wrong RIFF size", chunks, WavSampleFormat::S16);
    WavFile fact = Pcm(16, 1, samples16);
    fact.beforeData = Chunk("fact", Le(4, 4));
    same("fact chunk", fact, WavSampleFormat::S16);
    WavFile unpadded = Pcm(8, 1, Raw({5, 6, 7}));
    unpadded.dataPad = false;
    same("odd data ending the file without its pad", unpadded, WavSampleFormat::U8);
    // With a block align of 4, the 3 trailing bytes are less than a frame and are expected to be
    // dropped.
    WavFile partial = Pcm(16, 2, samples16 + Raw({9, 9, 9}));
    add("partial last frame cut", partial, WavSampleFormat::S16, samples16);
    WavFile slow = Pcm(8, 1, Raw({1})), fast = slow;
    slow.rate = kMinWavSampleRate;
    fast.rate = kMaxWavSampleRate;
    same("lowest rate, one frame", slow, WavSampleFormat::U8);
    same("highest rate", fast, WavSampleFormat::U8);
    return cases;
}

TEST(WavReader, AcceptedLayoutsGiveTheirFormatAndExactSamples) {
    for (const AcceptedCase& c : AcceptedCases()) {
        WavSound sound;
        ASSERT_TRUE(Read(c.file.Bytes(), sound)) << c.name;
        EXPECT_EQ(sound.channels, int(c.file.channels)) << c.name;
        EXPECT_EQ(sound.sampleRate, int(c.file.rate)) << c.name;
        EXPECT_EQ(sound.format, c.format) << c.name;
        EXPECT_EQ(std::string(sound.samples.begin(), sound.samples.end()), c.expected) << c.name;
    }
}

// Each value is packed into 3 bytes, and the reader must give it back shifted up 8 bits, with its
// sign, as a 32-bit sample: -1 packs as FF FF FF and comes out as -256.
TEST(WavReader, TwentyFourBitSamplesAreWidenedKeepingTheirSign) {
    const std::vector<int32_t> values = {0x123456, -1, -0x800000, 0x7FFFFF, 0, -0x123456};
    std::string packed;
    for (int32_t v : values) packed += Le(uint32_t(v), 3);
    for (uint32_t tag : {kPcm, kExtensible}) {
        WavFile file = tag == kPcm ? Pcm(24, 2, packed) : Extensible(kPcm, 24, 2, packed);
        WavSound sound;
        ASSERT_TRUE(Read(file.Bytes(), sound)) << tag;
        EXPECT_EQ(sound.format, WavSampleFormat::S32);
        ASSERT_EQ(sound.samples.size(), values.size() * 4);
        for (size_t i = 0; i < values.size(); ++i) {
            const uint8_t* p = &sound.samples[i * 4];
            // Rebuilds the little-endian 32-bit sample from its four bytes.
            int32_t widened = int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
            EXPECT_EQ(widened, int32_t(int64_t(values[i]) * 256)) << "sample " << i;
        }
    }
}

struct HostileCase {
    std::string name;
    std::string bytes;
};

std::vector<HostileCase> HostileCases() {
    const std::string frames = Raw({1, 2, 3, 4, 5, 6, 7, 8});
    // Two stereo 16-bit frames make a 52-byte file: a 12-byte header, a 24-byte fmt chunk, an
    // 8-byte data header and 8 sample bytes.
    const WavFile good = Pcm(16, 2, frames);
    const std::string valid = good.Bytes();
    std::vector<HostileCase> cases;
    auto variant = [&](const std::string& name, auto change) {
        WavFile file = good;
        change(file);
        cases.push_back({name, file.Bytes()});
    };

    // Cuts fall inside the RIFF header, the fmt header and fields, and the data header; the last
    // two cut right after the data header (44) and one byte short of the end (51).
    for (size_t cut : {0, 3, 11, 12, 19, 30, 35, 43, 44, 51})
        cases.push_back({"cut to " + std::to_string(cut) + " bytes", valid.substr(0, cut)});
    cases.push_back({"RIFX", Patched(valid, 0, "RIFX")});
    cases.push_back({"not WAVE", Patched(valid, 8, "AVI ")});
    // The block align is kept at 4, so only the channel count is wrong.
    variant("0 channels", [](WavFile& f) { f.channels = 0; f.blockAlign = 4; });
    variant("3 channels", [](WavFile& f) { f.channels = 3; });
    for (uint32_t rate : {0u, uint32_t(kMinWavSampleRate - 1), uint32_t(kMaxWavSampleRate + 1), 0x80000000u})
        cases.push_back({"rate " + std::to_string(rate), Patched(valid, kRateOffset, Le(rate, 4))});
    for (uint32_t align : {0u, 2u, 8u})
        variant("block align " + std::to_string(align), [&](WavFile& f) { f.blockAlign = align; });
    // The chunk claims 10 bytes where only 8 follow.
    variant("data size past the end", [](WavFile& f) { f.dataSize = 10; });
    variant("data size 0xFFFFFFFF", [](WavFile& f) { f.dataSize = 0xFFFFFFFF; });
    variant("data less than a frame", [](WavFile& f) { f.samples = "\1\2\3"; });
    variant("empty data", [](WavFile& f) { f.samples.clear(); });
    variant("data before fmt", [](WavFile& f) { f.dataFirst = true; });
    // A RIFF size of 20 covers "WAVE" plus the 16-byte data chunk.
    cases.push_back({"no fmt", "RIFF" + Le(20, 4) + "WAVE" + good.Data()});
    cases.push_back({"no data", "RIFF" + Le(28, 4) + "WAVE" + good.Format() + Chunk("fact", Le(2, 4))});
    variant("ADPCM", [](WavFile& f) { f.tag = kAdpcm; f.bits = 4; });
    variant("tag 0", [](WavFile& f) { f.tag = 0; });
    for (uint32_t bits : {0u, 12u, 20u, 64u})
        variant(std::to_string(bits) + "-bit PCM", [&](WavFile& f) { f.bits = bits; });
    variant("16-bit float", [](WavFile& f) { f.tag = kFloat; });
    variant("64-bit float", [](WavFile& f) { f.tag = kFloat; f.bits = 64; });
    // 14 bytes cuts off the bits-per-sample field.
    variant("fmt of 14 bytes", [](WavFile& f) { f.formatSize = 14; });
    cases.push_back({"fmt size 0xFFFFFFFF", Patched(valid, kFormatSizeOffset, Le(0xFFFFFFFF, 4))});
    for (uint32_t size : {0xFFFFFFFFu, 0xFFFFFFFEu})
        variant("LIST size " + std::to_string(size), [&](WavFile& f) { f.beforeData = Chunk("LIST", "INFO", size); });

    auto extensible = [&](const std::string& name, auto change) {
        WavFile file = Extensible(kPcm, 16, 2, frames);
        change(file);
        cases.push_back({"extensible " + name, file.Bytes()});
    };
    // A 24-byte fmt claims 22 extension bytes but holds only 6.
    extensible("in a 24-byte fmt", [](WavFile& f) { f.formatSize = 24; f.extensionSize = 22; });
    extensible("with extension size 0", [](WavFile& f) { f.extensionSize = 0; });
    extensible("with 24 valid bits of 16", [](WavFile& f) { f.validBits = 24; });
    extensible("of ADPCM", [](WavFile& f) { f.subFormat = kAdpcm; });
    extensible("of extensible", [](WavFile& f) { f.subFormat = kExtensible; });
    WavFile foreignGuid = Extensible(kPcm, 16, 2, frames);
    cases.push_back({"extensible of a foreign GUID", Patched(foreignGuid.Bytes(), kFormatFieldsOffset + 39, "\x72")});
    return cases;
}

// Read fills the sound first, so these checks show that a refusal resets the samples and the
// channel count.
TEST(WavReader, HostileFilesAreRefusedAndLeaveTheSoundEmpty) {
    for (const HostileCase& c : HostileCases()) {
        WavSound sound;
        EXPECT_FALSE(Read(c.bytes, sound)) << c.name;
        EXPECT_TRUE(sound.samples.empty()) << c.name;
        EXPECT_EQ(sound.channels, 0) << c.name;
    }
}

// A real writer: GStreamer's wavenc and a raw file of the same stream, written side by side.
TEST(WavReader, GStreamerFilesGiveTheSamplesOfTheSameStreamWrittenRaw) {
    struct Stream {
        const char* format;
        int channels;
        int rate;
        WavSampleFormat expected;
    };
    test::TempDir dir;
    const std::string wav = dir.File("sound.wav"), raw = dir.File("sound.raw");
    for (Stream s : {Stream{"U8", 1, 8000, WavSampleFormat::U8}, Stream{"S16LE", 2, 22050, WavSampleFormat::S16},
                     Stream{"S24LE", 2, 48000, WavSampleFormat::S32}, Stream{"S32LE", 1, 44100, WavSampleFormat::S32},
                     Stream{"F32LE", 2, 96000, WavSampleFormat::F32}}) {
        std::string caps = std::string("audio/x-raw,format=") + s.format + ",rate=" + std::to_string(s.rate) +
                           ",channels=" + std::to_string(s.channels);
        // Three buffers of 101 samples each.
        test::RunCommand("gst-launch-1.0 -q audiotestsrc num-buffers=3 samplesperbuffer=101 ! " + caps +
                         " ! tee name=t t. ! queue ! wavenc ! filesink location=" + wav +
                         " t. ! queue ! filesink location=" + raw);
        std::string samples = test::ReadFile(raw);
        ASSERT_FALSE(samples.empty()) << s.format;
        // The reader gives 24-bit input as S32, so each raw 3-byte sample gets a zero byte put
        // below it to match.
        if (s.expected == WavSampleFormat::S32 && std::string(s.format) == "S24LE") {
            std::string widened;
            for (size_t i = 0; i + 3 <= samples.size(); i += 3) widened += '\0' + samples.substr(i, 3);
            samples = widened;
        }
        WavSound sound;
        ASSERT_TRUE(Read(test::ReadFile(wav), sound)) << s.format;
        EXPECT_EQ(sound.channels, s.channels) << s.format;
        EXPECT_EQ(sound.sampleRate, s.rate) << s.format;
        EXPECT_EQ(sound.format, s.expected) << s.format;
        EXPECT_TRUE(std::string(sound.samples.begin(), sound.samples.end()) == samples) << s.format;
    }
}

// Only the sample data ever reaches the allocator, and only once its size has been checked:
// the huge blocks here are never written past their headers.
TEST(WavReader, SampleDataOverTheLimitIsRefusedBeforeCopying) {
    struct Oversized {
        uint32_t bits;
        size_t dataBytes;
    };
    // The number of 3-byte samples whose total is within the limit but whose widened 4-byte total
    // is just over it.
    const size_t widenedPastLimit = (kMaxWavDataBytes / 4 + 1) * 3;  // fits, but not once widened
    for (Oversized c : {Oversized{16, kMaxWavDataBytes + 2}, Oversized{24, widenedPastLimit}}) {
        // With empty samples the data chunk comes last, so its size field is the final 4 bytes.
        std::string header = Pcm(c.bits, 1, "").Bytes();
        header.replace(header.size() - 4, 4, Le(c.dataBytes, 4));
        size_t size = header.size() + c.dataBytes;
        // Only the header is written; the rest of the block stays uninitialised and must not be
        // read or copied.
        std::unique_ptr<uint8_t[]> file(new uint8_t[size]);
        std::memcpy(file.get(), header.data(), header.size());
        WavSound sound;
        // ReadWav is called directly, skipping Read's copy of the whole block into a vector.
        EXPECT_FALSE(ReadWav(file.get(), size, sound)) << c.bits;
        EXPECT_TRUE(sound.samples.empty());
    }
}

// Every prefix is refused until the whole data chunk is there, then gives the full sound.
TEST(WavReader, EveryTruncationOfAnAcceptedFileIsRefusedOrComplete) {
    for (const AcceptedCase& c : AcceptedCases()) {
        std::string bytes = c.file.Bytes();
        WavSound full, prefix;
        ASSERT_TRUE(Read(bytes, full)) << c.name;
        bool acceptedBefore = false;
        // Lengths run up to one short of the whole file. Once a prefix is accepted, every longer
        // one must be too, with samples equal to the full read.
        for (size_t length = 0; length < bytes.size(); ++length) {
            bool accepted = Read(bytes, prefix, length);
            ASSERT_TRUE(accepted || !acceptedBefore) << c.name << " accepted, then refused at " << length;
            acceptedBefore = accepted;
            if (accepted) ASSERT_EQ(prefix.samples, full.samples) << c.name << " cut to " << length;
        }
    }
}

TEST(WavReader, FuzzCorpusKeepsTheReaderConsistent) {
    // Each file in the committed corpus goes through the same harness the fuzzer runs.
    std::filesystem::path folder = std::filesystem::path(KESTREL_SOURCE_DIR) / "tests/fuzz/corpus/wav";
    int inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string bytes = test::ReadFile(entry.path().string());
        EXPECT_TRUE(fuzz::WavInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << entry.path();
        ++inputs;
    }
    // This guards against an empty or missing corpus folder letting the test pass with nothing
    // checked.
    EXPECT_GT(inputs, 0);
}

}  // namespace
}  // namespace kestrel
