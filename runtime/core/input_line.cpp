// Blocking text entry on the game screen: InputText and InputNumber.
//
// The screen under the line is kept in background surface 3 and drawn again every frame, so
// the game's picture stays visible while the user types. The frames go on through
// PresentFrame, which keeps serving window events, pause and the end keys. The characters come
// from the typed-text queue, every one in order however many arrive in a frame; KeyChar's
// one-character-a-frame view of the keys would lose fast or overlapping keys.
#include <cmath>

#include "core/frame.h"
#include "core/input.h"
#include "core/input_c.h"
#include "gfx2d/fonts.h"
#include "gfx2d/render_state_c.h"
#include "values/conversion.h"

namespace kestrel {

namespace {

constexpr int kLineSurface = 3;
constexpr int kBlinkFrames = 20;  // the cursor flips after this many idle frames and one more

// Applies one typed character; true when it ends the line.
bool ApplyCharacter(ValueString& text, int ch) {
    if (ch == 10) return true;
    if (ch == 8) {
        if (text.Length() > 0) text.TruncateAt(text.Length() - 1);
    } else if (ch != 0) {
        char bytes[2] = {static_cast<char>(ch), 0};
        text += bytes;
    }
    return false;
}

// Applies what was typed since the last frame; true when it ends the line (what follows the
// Enter stays for a line read next).
bool ApplyTypedCharacters(ValueString& text, bool& typed) {
    for (int ch = TakeTypedCharacter(); ch != 0; ch = TakeTypedCharacter()) {
        typed = true;
        if (ApplyCharacter(text, ch)) return true;
    }
    return false;
}

void DrawLine(const ValueString& text, bool cursorShown, double x, double y) {
    DrawBackground(kLineSurface);
    PrintText(cursorShown ? text + "_" : text, std::trunc(x), std::trunc(y));
}

}  // namespace

// Lets the user edit the text at (x, y) until Enter; Backspace removes the last byte.
void InputText(ValueString& text, double x, double y) {
    GrabScreenToBackground(kLineSurface);
    DrawBackground(kLineSurface);
    PrintText(text, x, y);
    int idleFrames = 0;
    bool cursorShown = false;
    OpenTypedLine();
    for (;;) {
        PresentFrame();
        bool typed = false;
        if (ApplyTypedCharacters(text, typed)) break;
        if (!typed && ++idleFrames > kBlinkFrames) {
            idleFrames = 0;
            cursorShown = !cursorShown;
        }
        DrawLine(text, cursorShown, x, y);
    }
    CloseTypedLine();
    ClearBackground(kLineSurface);
}

// Reads a line as InputText does and gives its leading decimal number, else 0.
void InputNumber(double& number, double x, double y) {
    ValueString text;
    InputText(text, x, y);
    number = TextToNumber(text);
}

}  // namespace kestrel
