// Picture buffers and picture files: the RGBA buffer shared by the readers and the reader
// order (BMP first, then PNG; the name's extension is not consulted).
#include "gfx2d/image_c.h"

#include <new>

#include "base/whole_file_c.h"

namespace kestrel {

bool ImageSizeAllowed(int64_t width, int64_t height) {
    if (width < 0 || height < 0 || width > kMaxImageSide || height > kMaxImageSide) return false;
    return width * height <= kMaxImagePixels;
}

bool ImageBuffer::Resize(int32_t w, int32_t h) {
    if (!ImageSizeAllowed(w, h)) return false;
    size_t bytes = size_t(w) * size_t(h) * 4;
    if (bytes > capacity || !pixels) {
        pixels.reset(new (std::nothrow) uint8_t[bytes ? bytes : 4]);
        capacity = pixels ? bytes : 0;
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

bool ReadImageFile(const char* path, int32_t colourKey, ImageBuffer& image) {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    if (!ReadWholeFileBytes(path, data, size, kMaxImageFileBytes)) {
        image.Free();
        return false;
    }
    if (DecodeBmp(data.get(), size, colourKey, image)) return true;
    return DecodePng(data.get(), size, colourKey, path, image);
}

}  // namespace kestrel
