// Texture slots and image loading.
//
// Pictures live in 65536 numbered slots: 0 .. 65502 for sprites, 65503 as scratch for
// off-screen surfaces, 65504 .. 65535 for the 32 fonts. Loaders read BMP or PNG files (the
// content decides, not the name), turn the colour-key colour transparent and return 1 on
// success, 0 otherwise; a failed load leaves the slot empty. Files missing on disk are looked
// up in the image archive (see data/data_files.h).
#pragma once

#include "values/value_string.h"

namespace kestrel {

double LoadSprite(const ValueString& path, double number);       // 1 when loaded, else 0
double LoadBumpTexture(const ValueString& path, double number);  // as a normal map, fixed key
double LoadAnimation(const ValueString& path, double number, double frameWidth,
                     double frameHeight);                         // sprite with a frame size
void GetSpriteSize(double number, double& width, double& height);  // 0 and 0 when empty
void SetTransparentColour(double colour);   // sprite and font key; -1 = none

}  // namespace kestrel
