// The examples' sounds: mono 16-bit PCM at 22050 Hz, the mixer's own rate.
#include <cmath>
#include <cstdio>

#include "example_data.h"

namespace example_data {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 22050;
// Largest int16 value; a sample of ±1 maps to ±32767.
constexpr int kPeak = 32767;

// Writes the low 16 bits least significant byte first, so 0x1234 gives the bytes 34 12.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(v & 0xFF);
    out.push_back((v >> 8) & 0xFF);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

void PutText(std::vector<uint8_t>& out, const char* four) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(four[i]));
}

std::vector<uint8_t> Wav(const std::vector<double>& samples) {
    const uint32_t dataBytes = uint32_t(samples.size()) * 2;
    std::vector<uint8_t> out;
    PutText(out, "RIFF");
    // The RIFF size counts everything after these 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8
    // for the data header, hence 36 plus the sample bytes.
    Put32(out, 36 + dataBytes);
    PutText(out, "WAVE");
    PutText(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);          // PCM
    Put16(out, 1);          // mono
    Put32(out, kRate);
    Put32(out, kRate * 2);  // bytes a second
    Put16(out, 2);          // block align
    Put16(out, 16);
    PutText(out, "data");
    Put32(out, dataBytes);
    // Each sample is clamped to [-1, 1], scaled, rounded and stored as its two's complement bits,
    // so -1 becomes 0x8001.
    for (double s : samples) Put16(out, uint16_t(int16_t(std::lround(std::fmax(-1, std::fmin(1, s)) * kPeak))));
    return out;
}

// A plucked note: a sine with its octave, sharp attack, exponential decay.
void AddNote(std::vector<double>& samples, double startSeconds, double seconds, double hertz, double level) {
    const int first = int(startSeconds * kRate), count = int(seconds * kRate);
    // Samples past the buffer's end are dropped, and values are added, so overlapping notes sum
    // before Wav clamps them.
    for (int i = 0; i < count && first + i < int(samples.size()); ++i) {
        const double t = double(i) / kRate;
        // The attack rises linearly over 5 ms; the decay reaches e^-9 of full level at the note's
        // end whatever its length.
        const double attack = std::fmin(1, t / 0.005), decay = std::exp(-t * 9 / seconds);
        const double wave = std::sin(2 * kPi * hertz * t) + 0.3 * std::sin(4 * kPi * hertz * t);
        samples[first + i] += level * attack * decay * wave;
    }
}

}  // namespace

std::vector<uint8_t> Blip() {
    std::vector<double> samples(int(0.15 * kRate), 0.0);
    AddNote(samples, 0, 0.15, 880, 0.6);
    return Wav(samples);
}

std::vector<uint8_t> Tune() {
    constexpr double kBeat = 0.25;
    const double scale[] = {261.63, 293.66, 329.63, 392.00, 440.00, 523.25};
    const int melody[] = {0, 2, 4, 2, 3, 4, 5, 4, 3, 1, 2, 0, 1, 3, 2, 0};
    const int notes = int(sizeof melody / sizeof melody[0]);
    // Sixteen beats of 0.25 s give 88200 samples, four seconds.
    std::vector<double> samples(int(notes * kBeat * kRate), 0.0);
    for (int n = 0; n < notes; ++n) AddNote(samples, n * kBeat, kBeat, scale[melody[n]], 0.35);
    return Wav(samples);
}

bool WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The file is closed even after a short write; success needs every byte written and a clean
    // close.
    return std::fclose(file) == 0 && written;
}

}  // namespace example_data
