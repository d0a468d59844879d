// Image saving: the screen or a sprite written as a picture file.
//
// A name ending in ".png" (any case) gives an RGBA PNG, any other name an uncompressed
// 24-bit BMP. Pixels showing the sprite colour key stay transparent when the file is loaded
// again. A file is replaced only by a complete new one; a failed save leaves it as it was.
#pragma once

#include "values/value_string.h"

namespace kestrel {

double SaveScreen(const ValueString& path);                  // the back buffer; 1 or 0
double SaveSprite(const ValueString& path, double sprite);   // a sprite's picture; 1 or 0

}  // namespace kestrel
