// Picture buffers and picture files: the RGBA buffer shared by the readers, whole-file
// reading, and the reader order (BMP first, then PNG; the name's extension is not consulted).
#include "gfx2d/image_c.h"

#include <cstdio>
#include <new>

#include "core/paths_c.h"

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

bool ReadWholeFile(const char* path, std::unique_ptr<uint8_t[]>& data, size_t& size, size_t limit) {
    size = 0;
    data.reset();
    std::FILE* file = std::fopen(NativePath(path).c_str(), "rb");
    if (!file) return false;
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long length = ok ? std::ftell(file) : -1;
    ok = length >= 0 && uint64_t(length) <= limit && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        data.reset(new (std::nothrow) uint8_t[length > 0 ? size_t(length) : 1]);
        ok = data && std::fread(data.get(), 1, size_t(length), file) == size_t(length);
    }
    std::fclose(file);
    if (!ok) {
        data.reset();
        return false;
    }
    size = size_t(length);
    return true;
}

bool ReadImageFile(const char* path, int32_t colourKey, ImageBuffer& image) {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    if (!ReadWholeFile(path, data, size)) {
        image.Free();
        return false;
    }
    if (DecodeBmp(data.get(), size, colourKey, image)) return true;
    return DecodePng(data.get(), size, colourKey, path, image);
}

}  // namespace kestrel
