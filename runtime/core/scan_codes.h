// Names for the key numbers of KeyState: PC set-1 scan codes, the 0xE0-extended keys at
// 128 + code. Only the keys the runtime itself looks at are named here.
#pragma once

namespace kestrel {

enum ScanCode : int {
    kScanEscape = 1,              // Escape
    kScanBackspace = 14,          // Backspace
    kScanEnter = 28,              // Enter on the main block
    kScanLeftControl = 29,        // left Control
    kScanLeftShift = 42,          // left Shift
    kScanRightShift = 54,         // right Shift
    kScanLeftAlt = 56,            // left Alt
    kScanCapsLock = 58,           // Caps Lock
    kScanF4 = 62,                 // F4
    kScanNumLock = 69,            // Num Lock
    kScanExtendedEscape = 129,    // Escape as an 0xE0-extended code, which some keyboards send
    kScanKeypadEnter = 156,       // Enter on the keypad
    kScanMenu = 221,              // the context-menu key
};

}  // namespace kestrel
