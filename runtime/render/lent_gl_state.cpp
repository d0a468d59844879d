// The lent GL state: see lent_gl_state_c.h.
#include "render/lent_gl_state_c.h"

namespace kestrel {

GlStateGiveBack lent_gl_state_detail::giveBack = nullptr;

// Cleared before the call, so that drawing done while giving back does not give back again.
void lent_gl_state_detail::GiveBack() {
    GlStateGiveBack restore = giveBack;
    giveBack = nullptr;
    restore();
}

void LendGlState(GlStateGiveBack giveBack) {
    ReclaimGlState();
    lent_gl_state_detail::giveBack = giveBack;
}

void ForgetGlStateLoan() { lent_gl_state_detail::giveBack = nullptr; }

}  // namespace kestrel
