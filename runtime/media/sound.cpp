// Sound effect commands: loading WAV sounds into slots, playing them with a volume and a pan,
// the playing query and stopping everything; the device's opening and release.
#include "media/sound.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "media/sound_c.h"
#include "media/wav_c.h"

// The lower floors: data-file look-up, whole-file reads and the error log.
#include "base/errors.h"
#include "base/log.h"
#include "base/whole_file_c.h"
#include "data/data_files_c.h"

namespace kestrel {

SoundOutput* SoundDevice = nullptr;

namespace {

constexpr size_t kMaxSoundFileBytes = kMaxWavDataBytes + (size_t(1) << 20);  // room for other chunks

bool FindSoundFile(const ValueString& path, std::string& nativePath) {
    return ResolveDataFile(ImageShoebox, path.CStr(), nativePath);
}

bool ReadSoundFile(const std::string& nativePath, std::unique_ptr<uint8_t[]>& bytes, size_t& size) {
    return ReadWholeFileBytes(nativePath, bytes, size, kMaxSoundFileBytes);
}

void LogSoundOff(std::string reason) {
    std::replace(reason.begin(), reason.end(), '\n', ' ');
    std::replace(reason.begin(), reason.end(), '\r', ' ');
    AppendErrorLogLine(("No sound device: " + (reason.empty() ? "unknown reason" : reason)).c_str());
}

constexpr size_t kMaxSampleBlockBytes = size_t(256) << 20;
constexpr double kSilentHundredthsDb = -10000;
constexpr double kFullPanHundredthsDb = 10000;

// Slot numbers truncate toward zero; false for negative ones (and NaN).
bool SoundSlotFromNumber(double number, int& slot) {
    if (!(number > -1.0)) return false;
    slot = number >= kReachableSoundSlots - 1 ? kReachableSoundSlots - 1 : int(number);
    return true;
}

int VoiceCountFrom(double number) {
    if (!(number >= 1.0)) return 1;
    return number >= kMaxSlotVoices ? kMaxSlotVoices : int(number);
}

double Clamped(double value, double low, double high) {
    return std::isnan(value) ? 0.0 : std::min(std::max(value, low), high);
}

float GainFromHundredthsDb(double hundredths) {
    return hundredths <= kSilentHundredthsDb ? 0.0f : float(std::pow(10.0, hundredths / 2000.0));
}

// Volume 0 .. 1 gives -100 .. 0 dB; the pan attenuates the far side by up to 100 dB more.
VoiceGains GainsFor(double pan, double volume) {
    double level = Clamped(volume * 100, 0, 100) * 100 + kSilentHundredthsDb;
    double side = Clamped(pan, -1, 1) * kFullPanHundredthsDb;
    return {GainFromHundredthsDb(level - std::max(side, 0.0)),
            GainFromHundredthsDb(level + std::min(side, 0.0))};
}

platform::AudioSampleType SampleTypeOf(WavSampleFormat format) {
    switch (format) {
        case WavSampleFormat::U8: return platform::AudioSampleType::U8;
        case WavSampleFormat::S16: return platform::AudioSampleType::S16;
        case WavSampleFormat::S32: return platform::AudioSampleType::S32;
        case WavSampleFormat::F32: return platform::AudioSampleType::F32;
    }
    return platform::AudioSampleType::S16;
}

void RenderSound(void* mixer, uint8_t* out, int bytes) {
    if (bytes > 0) static_cast<Mixer*>(mixer)->Render(out, size_t(bytes));
}

// Stops the slot's voices and frees its sound. Detaching under the device lock waits out a
// mix that may still be reading the block; after that nothing can reach it.
void EmptySlot(int index) {
    SoundSlot& slot = SoundSlots()[index];
    if (slot.device) {
        platform::AudioLock();
        for (int voice = 0; voice < kMaxSlotVoices; ++voice)
            slot.device->mixer.Attach(SlotVoice(index, voice), nullptr);
        platform::AudioUnlock();
    }
    slot.samples.reset();
    slot.voiceCount = 0;
    slot.path.clear();
    slot.device = nullptr;
}

double LoadIntoSlot(const ValueString& path, int index, double voices) {
    std::string resolved;
    bool found = FindSoundFile(path, resolved);
    EmptySlot(index);
    SoundSlot& slot = SoundSlots()[index];
    slot.currentVoice = 0;
    slot.device = SoundDevice;
    int voiceCount = VoiceCountFrom(voices);
    if (!SoundDevice || !found) return 0;
    auto block = std::make_unique<SampleBlock>();
    {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
        if (!ReadSoundFile(resolved, bytes, size) ||
            !DecodeSound(bytes.get(), size, SoundDevice->format.sampleRate, *block))
            return 0;
    }
    slot.path = resolved;
    slot.samples = std::move(block);
    platform::AudioLock();
    for (int voice = 0; voice < voiceCount; ++voice)
        SoundDevice->mixer.Attach(SlotVoice(index, voice), slot.samples.get());
    platform::AudioUnlock();
    slot.voiceCount = voiceCount;
    return 1;
}

}  // namespace

SoundSlot* SoundSlots() {
    // Never destroyed: a device left open at exit must not mix freed blocks.
    static SoundSlot* const slots = new SoundSlot[kSoundSlotCount];
    return slots;
}

void InitSound() {
    if (SoundDevice) return;
    auto output = std::make_unique<SoundOutput>();
    platform::AudioFormat wanted;
    wanted.sampleRate = kSoundRate;
    wanted.channels = kSoundChannels;
    wanted.type = platform::AudioSampleType::S16;
    wanted.bufferFrames = kSoundBufferFrames;
    std::string whyNot;
    if (!platform::AudioOpen(wanted, RenderSound, &output->mixer, &output->format, &whyNot)) {
        LogSoundOff(whyNot);
        return;
    }
    output->mixer.SetOutput(output->format);
    SoundDevice = output.release();
    platform::AudioStart();
}

void ReleaseSound() {
    for (int index = kSoundSlotCount - 1; index >= 0; --index) EmptySlot(index);
    if (!SoundDevice) return;
    platform::AudioClose();
    delete SoundDevice;
    SoundDevice = nullptr;
}

bool DecodeSound(const uint8_t* bytes, size_t size, int outputRate, SampleBlock& block) {
    WavSound wav;
    if (!ReadWav(bytes, size, wav)) return false;
    bool outOfMemory = false;
    if (!platform::ConvertToRate(wav.samples.data(), wav.samples.size(), SampleTypeOf(wav.format),
                                 wav.channels, wav.sampleRate, outputRate, kMaxSampleBlockBytes,
                                 &block.samples, &outOfMemory)) {
        if (outOfMemory) RuntimeError(kErrorNoStorage);
        return false;
    }
    block.channels = wav.channels;
    block.frames = uint32_t(block.samples.size() / size_t(wav.channels));
    return true;
}

// Loads a WAV file into a slot with 1 to 4 voices; whatever the slot held stops and goes.
double LoadSound(const ValueString& path, double slot, double voices) {
    int index = 0;
    if (!SoundSlotFromNumber(slot, index)) return 0;
    try {
        return LoadIntoSlot(path, index, voices);
    } catch (const std::bad_alloc&) {
        RuntimeError(kErrorNoStorage);
    } catch (const std::exception&) {
        EmptySlot(index);
        return 0;
    }
}

// Plays the slot's current voice, or the next one while that still sounds (a single voice is
// never restarted); the result names the voice played.
double PlaySound(double slot, double pan, double volume) {
    int index = 0;
    if (!SoundSlotFromNumber(slot, index) || !SoundDevice) return -1;
    SoundSlot& entry = SoundSlots()[index];
    if (!entry.device || entry.voiceCount == 0) return -1;
    Mixer& mixer = entry.device->mixer;
    int voice = entry.currentVoice;
    bool restart = false;
    if (mixer.Playing(SlotVoice(index, voice))) {
        if (entry.voiceCount == 1) return -1;
        voice = (voice + 1) % entry.voiceCount;
        entry.currentVoice = voice;
        restart = mixer.Playing(SlotVoice(index, voice));
    }
    mixer.Play(SlotVoice(index, voice), GainsFor(pan, volume), restart);
    return voice + index * kChannelsPerSlot;
}

// 1 while the voice a channel number names is playing.
double SoundPlaying(double channel) {
    if (!SoundDevice || !(channel > -1.0) || channel >= kReachableSoundSlots * kChannelsPerSlot) return 0;
    int number = int(channel);
    int index = number / kChannelsPerSlot;
    int voice = number % kChannelsPerSlot;
    const SoundSlot& slot = SoundSlots()[index];
    if (voice >= slot.voiceCount || !slot.device) return 0;
    return slot.device->mixer.Playing(SlotVoice(index, voice)) ? 1 : 0;
}

// Stops every voice of every loaded slot and rewinds it; silent from the next mixed buffer.
void StopAllSounds() {
    for (int index = 0; index < kReachableSoundSlots; ++index) {
        SoundSlot& slot = SoundSlots()[index];
        if (!slot.device || slot.voiceCount == 0) continue;
        for (int voice = 0; voice < slot.voiceCount; ++voice) slot.device->mixer.Stop(SlotVoice(index, voice));
    }
}

}  // namespace kestrel
