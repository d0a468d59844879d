// Sound effect internals: the device, the slot table and decoding.
//
// The start-up calls InitSound and the end calls ReleaseSound. Slot s plays through the mixer
// voices s * 4 .. s * 4 + 3, which share the slot's one sample block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "media/mixer_c.h"
#include "platform/audio.h"

namespace kestrel {

constexpr int kSoundSlotCount = 256;
constexpr int kReachableSoundSlots = 128;    // the commands reach slots 0 .. 127
constexpr int kMaxSlotVoices = 4;
constexpr int kChannelsPerSlot = 256;        // a channel number is slot * 256 + voice
constexpr int kSoundRate = 22050;            // what the device is asked for
constexpr int kSoundChannels = 2;
constexpr int kSoundBufferFrames = 512;
static_assert(kReachableSoundSlots * kMaxSlotVoices <= kMixerVoices, "every reachable voice mixes");

// The open output device and the mixer that feeds it.
struct SoundOutput {
    platform::AudioFormat format;   // what the device really plays
    Mixer mixer;
};

struct SoundSlot {
    int voiceCount = 0;             // 0 .. 4; 0 = empty
    int currentVoice = 0;           // the voice the next play tries first
    std::string path;               // the loaded file as resolved; empty when empty
    SoundOutput* device = nullptr;  // the device at load time
    std::unique_ptr<SampleBlock> samples;  // shared by the slot's voices
};

extern SoundOutput* SoundDevice;    // null while there is no sound device

SoundSlot* SoundSlots();            // the kSoundSlotCount slots
void InitSound();                   // opens the device; without one, logs why sound is off
void ReleaseSound();                // empties the slots from the last to the first, closes the device

inline int SlotVoice(int slot, int voice) { return slot * kMaxSlotVoices + voice; }

// A WAV file's sound as the mixer plays it at `outputRate`; false for anything unplayable.
// Memory that runs out on the way is runtime error 7.
bool DecodeSound(const uint8_t* bytes, size_t size, int outputRate, SampleBlock& block);

}  // namespace kestrel
