// Picture files: the reader order (BMP first, then PNG; the name's extension is not
// consulted) and the log line a refused picture leaves.
#include "gfx2d/image_c.h"

#include <cstring>
#include <string>

#include "base/errors.h"
#include "base/log.h"
#include "base/whole_file_c.h"

namespace kestrel {

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t kBmpSizesEnd = 26;   // file header, header size, width, height
constexpr size_t kPngSizesEnd = 24;   // signature, IHDR chunk header, width, height

uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint32_t Big32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// The picture size a file's header claims; false when it does not get that far.
bool ClaimedSize(const uint8_t* data, size_t size, bool bmp, int64_t& width, int64_t& height) {
    if (bmp) {
        if (size < kBmpSizesEnd) return false;
        bool os2 = Little32(data + 14) == 12;
        width = os2 ? (data[18] | data[19] << 8) : int32_t(Little32(data + 18));
        height = os2 ? (data[20] | data[21] << 8) : int32_t(Little32(data + 22));
        if (height < 0) height = -height;
        return true;
    }
    if (size < kPngSizesEnd) return false;
    width = Big32(data + 16);
    height = Big32(data + 20);
    return true;
}

// Why the readers refused a file, for the one log line a failed load leaves.
const char* RefusalReason(const uint8_t* data, size_t size) {
    bool bmp = size >= 2 && data[0] == 'B' && data[1] == 'M';
    bool png = size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0;
    if (!bmp && !png) return "not a BMP or PNG picture";
    int64_t width = 0, height = 0;
    if (ClaimedSize(data, size, bmp, width, height) && !ImageSizeAllowed(width, height))
        return "too large";
    return bmp ? "damaged or unsupported BMP" : "damaged or unsupported PNG";
}

void LogRefusal(const char* path, const char* reason) {
    AppendErrorLogLine((std::string("Picture refused: ") + path + ": " + reason).c_str());
}

}  // namespace

bool ReadImageFile(const char* path, int32_t colourKey, ImageBuffer& image) {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    if (!ReadWholeFileBytes(path, data, size, kMaxImageFileBytes)) {
        image.Free();
        LogRefusal(path, "unreadable, or larger than 128 MB");
        return false;
    }
    image.outOfMemory = false;
    if (DecodeBmp(data.get(), size, colourKey, image)) return true;
    if (image.outOfMemory) RuntimeError(kErrorNoStorage);
    if (DecodePng(data.get(), size, colourKey, path, image)) return true;
    if (image.outOfMemory) RuntimeError(kErrorNoStorage);
    LogRefusal(path, RefusalReason(data.get(), size));
    return false;
}

}  // namespace kestrel
