// Picture files read into the decoded-picture buffer of the codecs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codecs/image_codecs_c.h"

namespace kestrel {

constexpr size_t kMaxImageFileBytes = size_t(128) << 20;

// Reads a picture file (a native path) with the BMP reader, then the PNG reader. Memory that
// cannot be had for it is runtime error 7.
bool ReadImageFile(const char* path, int32_t colourKey, ImageBuffer& image);

}  // namespace kestrel
