// String functions: substrings, searching, replacing and splitting texts.
//
// Positions are 0-based; positions and counts arrive as doubles and are truncated toward zero.
// Bad positions give the empty text and a missing search text gives -1; nothing here fails.
// The given texts are never changed.
#pragma once

#include "values/arrays.h"
#include "values/value_string.h"

namespace kestrel {

ValueString MidText(const ValueString& text, double start, double count);  // count bytes from start
double FindText(const ValueString& haystack, const ValueString& needle);   // first position, or -1
double FindText(const ValueString& haystack, const char* needle);          // first position, or -1
double FindText(const char* haystack, const ValueString& needle);          // first position, or -1
double FindText(const char* haystack, const char* needle);                 // first position, or -1
ValueString ReplaceText(const ValueString& text, const ValueString& find,
                        const ValueString& replacement);  // every occurrence, overlaps included
double SplitText(const ValueString& text, TextArray& array,
                 const ValueString& delimiters);          // tokens into array; their count

}  // namespace kestrel
