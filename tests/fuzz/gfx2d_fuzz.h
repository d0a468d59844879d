// One fuzz input through each picture reader and the Shoebox reader, with the invariants
// every outcome must keep.
// Shared by the libFuzzer targets and by the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "codecs/image_codecs_c.h"
#include "data/shoebox_c.h"

namespace kestrel::fuzz {

// A refused picture must leave the buffer with no size, capacity or pixels; a decoded one must
// have an allowed size and at least 4 bytes per pixel, so 3 by 2 needs a capacity of 24 or more.
inline bool ImageConsistent(bool decoded, const ImageBuffer& image) {
    if (!decoded) return image.width == 0 && image.height == 0 && image.capacity == 0 && !image.pixels;
    return ImageSizeAllowed(image.width, image.height) &&
           image.capacity >= size_t(image.width) * size_t(image.height) * 4;
}

inline bool BmpInput(const uint8_t* data, size_t size) {
    ImageBuffer image;
    // One buffer serves every key, so a refusal that follows a successful decode must still empty
    // it.
    for (int32_t key : {-1, 0x8000FF, 0}) {
        bool decoded = DecodeBmp(data, size, key, image);
        if (!ImageConsistent(decoded, image)) return false;
    }
    return true;
}

inline bool PngInput(const uint8_t* data, size_t size) {
    ImageBuffer image;
    // Same reuse as in BmpInput, over two keys.
    for (int32_t key : {-1, 0}) {
        bool decoded = DecodePng(data, size, key, "fuzz.png", image);
        if (!ImageConsistent(decoded, image)) return false;
    }
    return true;
}

inline bool ShoeboxInput(const uint8_t* data, size_t size) {
    MemorySource archive(data, size);
    bool consistent = true;
    int entries = 0;
    ForEachShoeboxEntry(archive, [&](const ShoeboxEntry& entry) {
        std::vector<uint8_t> out;
        bool complete = false;
        if (UnpackShoeboxEntry(archive, entry, out, &complete)) {
            // An entry that unpacks must start at or after 0, store at least 4 bytes and end
            // within the input's size.
            bool inside = entry.dataPosition >= 0 && entry.storedSize >= 4 &&
                          uint64_t(entry.dataPosition) + uint64_t(entry.storedSize) <= size;
            consistent = consistent && inside && int64_t(out.size()) <= kMaxUnpackedBytes;
        }
        IsPlainFileName(entry.name);
        // The callback answers true from the 64th entry on.
        return ++entries >= 64;
    });
    return consistent;
}

}  // namespace kestrel::fuzz
