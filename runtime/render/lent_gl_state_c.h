// GL state lent to a run of drawing: the 3D scene saves the 2D state once when its first object
// of a run is drawn, leaves its own state set between objects, and leaves here how to put the
// saved state back. Whatever uses GL next (a 2D drawing command or texture binding, the frame
// record, the end of the frame, the window being reset, video) reclaims it first, so no one
// else ever sees the lent state.
#pragma once

namespace kestrel {

using GlStateGiveBack = void (*)();

namespace lent_gl_state_detail {
extern GlStateGiveBack giveBack;  // null while nothing is lent
void GiveBack();
}  // namespace lent_gl_state_detail

// Lends the state until it is reclaimed; `giveBack` restores it.
void LendGlState(GlStateGiveBack giveBack);
// Forgets a loan without restoring anything: the context it was made in has gone.
void ForgetGlStateLoan();
// Puts a lent state back; nothing when none is lent. Inline, as every 2D command calls it.
inline void ReclaimGlState() {
    if (lent_gl_state_detail::giveBack) lent_gl_state_detail::GiveBack();
}

}  // namespace kestrel
