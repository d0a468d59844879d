// Bitmap fonts and text output.
//
// Text is drawn from font sheets: one picture per font with a grid of equal cells, 16
// across and 8 rows (128 codes) or, for sheets taller than wide, 16 rows (256 codes). Each
// byte takes one cell; there is no kerning and no line breaking. There are 32 fonts, one of
// them current. A sheet that cannot be loaded is replaced by the built-in 8 x 8 font, so
// text output always works; black is transparent in font sheets.
#pragma once

#include "values/value_string.h"

namespace kestrel {

void LoadFont(const ValueString& path, double number);  // number 0 .. 31 becomes current
void SetFont(double number);                             // current font, clamped to 0 .. 31
void PrintText(const ValueString& text, double x, double y);  // first cell's top-left at x, y
void PrintNumber(double number, double x, double y);     // the number as text, as PrintText
void GetFontSize(double& width, double& height);         // cell size of the current font

}  // namespace kestrel
