// Music and video.
//
// One music file at a time plays and loops for ever: when its length has passed, the frame
// presentation (and every wait) starts it again from the beginning. A video clip plays over
// the whole window, scaled to fit with its shape kept, and blocks the game until it ends or a
// key that gives a character or a mouse button is pressed. Files are found on disk or in the
// data Shoebox archive; any format the installed GStreamer plays will do.
#pragma once

#include "values/value_string.h"

namespace kestrel {

void PlayMusic(const ValueString& file);     // starts the file as looping music; a missing file stops the music
void StopMusic();                            // stops and closes the music
void SetMusicVolume(double volume);          // 1 = full (linear; above 1 plays at full, below 0 is silent)
double PlayVideo(const ValueString& file);         // plays a clip once; 0, or 3 when not found
double PlayVideoLooped(const ValueString& file);   // plays a clip until a key or button; 0, or 3

}  // namespace kestrel
