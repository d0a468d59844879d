// The RGBA buffer the readers fill, and the size limit every reader checks.
#include "codecs/image_codecs_c.h"

#include <new>

namespace kestrel {

bool ImageSizeAllowed(int64_t width, int64_t height) {
    if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
    // Each side is at most 16384, so the product cannot overflow; the 2^24 pixel limit still
    // binds, so 16384 x 1024 passes and 16384 x 1025 is refused.
    return width * height <= kMaxImagePixels;
}

bool ImageBuffer::Resize(int32_t w, int32_t h) {
    // Cleared first, so the flag only reports this call.
    outOfMemory = false;
    if (!ImageSizeAllowed(w, h)) return false;
    size_t bytes = size_t(w) * size_t(h) * 4;
    if (bytes > capacity || !pixels) {
        // A zero-pixel picture still gets 4 bytes, keeping `pixels` non-null.
        pixels.reset(new (std::nothrow) uint8_t[bytes ? bytes : 4]);
        capacity = pixels ? bytes : 0;
        outOfMemory = !pixels;
        if (!pixels) return false;
    }
    width = w;
    height = h;
    return true;
}

void ImageBuffer::Free() {
    pixels.reset();
    width = height = 0;
    capacity = 0;
}

}  // namespace kestrel
