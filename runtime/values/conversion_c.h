// Raw number/text conversion behind ValueString and the conversion commands.
//
// These write into caller buffers and never allocate, so that the text value's number
// constructors, appends and concatenations can format straight into their own blocks.
#pragma once

#include <cstddef>

namespace kestrel {

constexpr int NumberTextSize = 32;            // room for any number text and its terminator
constexpr size_t SharedFormatBufferSize = 64; // size of the shared format buffer

// Number text at 10 significant digits (%.10g forms), fixed up; returns its length.
int WriteNumberText(double value, char* out);
// Decimal text of a signed 32-bit integer; returns its length (at most 11).
int WriteIntegerText(int value, char* out);
// The longest leading decimal number of a raw text, after leading white space; 0 without one.
double ReadNumberText(const char* text);
// The format buffer shared by FormatNumber and the time text (game thread only).
char* SharedFormatBuffer();

}  // namespace kestrel
