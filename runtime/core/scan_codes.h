// Names for the key numbers of KeyState: PC set-1 scan codes, the 0xE0-extended keys at
// 128 + code. A key keeps its number whatever the keyboard layout prints on it: kScanZ is the
// key left of X on a US keyboard (Y on a German one).
#pragma once

namespace kestrel {

enum ScanCode : int {
    kScanEscape = 1,              // Escape
    kScan1 = 2, kScan2 = 3, kScan3 = 4, kScan4 = 5, kScan5 = 6,      // the digits above the letters
    kScan6 = 7, kScan7 = 8, kScan8 = 9, kScan9 = 10, kScan0 = 11,
    kScanBackspace = 14,          // Backspace
    kScanTab = 15,                // Tab
    kScanQ = 16, kScanW = 17, kScanE = 18, kScanR = 19, kScanT = 20,  // the letters
    kScanY = 21, kScanU = 22, kScanI = 23, kScanO = 24, kScanP = 25,
    kScanA = 30, kScanS = 31, kScanD = 32, kScanF = 33, kScanG = 34,
    kScanH = 35, kScanJ = 36, kScanK = 37, kScanL = 38,
    kScanZ = 44, kScanX = 45, kScanC = 46, kScanV = 47, kScanB = 48, kScanN = 49, kScanM = 50,
    kScanEnter = 28,              // Enter on the main block
    kScanLeftControl = 29,        // left Control
    kScanLeftShift = 42,          // left Shift
    kScanRightShift = 54,         // right Shift
    kScanLeftAlt = 56,            // left Alt
    kScanSpace = 57,              // the space bar
    kScanCapsLock = 58,           // Caps Lock
    kScanF1 = 59, kScanF2 = 60, kScanF3 = 61, kScanF4 = 62, kScanF5 = 63,  // function keys
    kScanF6 = 64, kScanF7 = 65, kScanF8 = 66, kScanF9 = 67, kScanF10 = 68,
    kScanF11 = 87, kScanF12 = 88,
    kScanNumLock = 69,            // Num Lock
    kScanExtendedEscape = 129,    // Escape as an 0xE0-extended code, which some keyboards send
    kScanKeypadEnter = 156,       // Enter on the keypad
    kScanRightControl = 157,      // right Control
    kScanRightAlt = 184,          // right Alt (AltGr)
    kScanHome = 199,              // Home
    kScanUp = 200,                // cursor up
    kScanPageUp = 201,            // Page Up
    kScanLeft = 203,              // cursor left
    kScanRight = 205,             // cursor right
    kScanEnd = 207,               // End
    kScanDown = 208,              // cursor down
    kScanPageDown = 209,          // Page Down
    kScanInsert = 210,            // Insert
    kScanDelete = 211,            // Delete
    kScanMenu = 221,              // the context-menu key
};

}  // namespace kestrel
