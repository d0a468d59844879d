// Sound effects.
//
// Short WAV sounds (8-, 16-, 24- or 32-bit PCM or 32-bit float, mono or stereo) live in 128
// numbered slots; slot numbers above 127 mean 127 and negative ones reach no slot. A slot holds
// up to four voices of its sound, so that the sound can overlap itself. A play takes a pan
// (-1 left only .. 1 right only) and a volume (0 silent .. 1 full, each hundredth a decibel)
// and gives a channel number, slot * 256 + voice. Files missing on disk are looked up in the
// image Shoebox archive. Without a sound device every command gives its failure answer.
#pragma once

#include "values/value_string.h"

namespace kestrel {

double LoadSound(const ValueString& path, double slot, double voices);  // 1 when loaded, else 0
double PlaySound(double slot, double pan, double volume);  // the channel played, or -1
double SoundPlaying(double channel);                        // 1 while that voice sounds, else 0
void StopAllSounds();                                       // every voice silenced and rewound

}  // namespace kestrel
