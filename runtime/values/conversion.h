// Number and text conversion.
//
// A number becomes text with 10 significant digits and no trailing decimal point, in the
// %.10g forms of this platform: decimal while the decimal exponent is -5 < e < 10, otherwise
// exponent notation with a sign and at least two digits ("1e-05", "1.5e+15"). An integer becomes
// plain decimal. Text becomes a number by reading its longest leading decimal number after
// leading white space (any exponent form, "1.5e+003" included; no hexadecimal or named values);
// text without one reads as 0. Also here: fixed-width formatting, character codes and
// upper-case hexadecimal text of raw bytes.
#pragma once

#include "values/value_string.h"

namespace kestrel {

ValueString NumberToText(double value);           // 10 significant digits, no trailing point
ValueString IntegerToText(int value);             // decimal digits, '-' for negatives
double TextToNumber(const ValueString& text);     // leading decimal number, else 0
double TextToNumber(const char* text);            // the same for a raw text (null reads as 0)
ValueString FormatNumber(double width, double decimals, double value);  // "%<width>.<decimals>f", at most 511 characters
ValueString HexBytes(const void* bytes, int count);  // two upper-case hex digits a byte; empty for count <= 0
ValueString CharText(double code);                // one character of the code's low byte; empty for 0 or outside -32768..32767
double CharCode(const ValueString& text);         // first byte read signed (-128..127); 0 when empty
double NumberTextLength(double value);            // length of NumberToText(value)

}  // namespace kestrel
