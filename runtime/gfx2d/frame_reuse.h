// Frame reuse.
//
// With frame reuse on, the runtime's drawing commands record the frame, and the frame
// presentation shows it only when it differs from the one on the screen (or the window needs
// drawing again); an unchanged frame costs neither drawing nor a buffer swap. Pixels read back
// are the same either way. Off by default: a game that draws with its own OpenGL calls must
// leave it off, since the runtime cannot see them.
#pragma once

namespace kestrel {

void SetFrameReuse(double on);                        // non-zero: on; 0: off

}  // namespace kestrel
