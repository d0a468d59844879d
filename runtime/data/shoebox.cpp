// Shoebox archives: reading the directory and unpacking entries.
//
// Archives come from anywhere, so every position is checked against the file size, entry
// names count only when they are plain file names, and unpacking is bounds checked and capped.
#include "data/shoebox_c.h"

#include <lzo/lzo1x.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/paths_c.h"

namespace kestrel {

namespace {

// LZO1X cannot expand by much more than 255:1; a larger claimed size is a lie.
constexpr int64_t kMaxUnpackRatio = 512;
// Added to the ratio bound so that small entries still get room: 100 packed bytes allow at most
// 100 * 512 + 65536 = 116736 unpacked bytes.
constexpr int64_t kUnpackSlack = 65536;

// Four bytes, least significant first, as a signed value: FF FF FF FF gives -1.
int32_t LittleInt32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

bool LzoReady() {
    // lzo_init runs on the first call only; its result answers every later unpack.
    static const bool ready = lzo_init() == LZO_E_OK;
    return ready;
}

}  // namespace

bool MemorySource::ReadAt(uint64_t pos, void* out, size_t n) {
    // Testing n against size - pos, after pos <= size, keeps a huge n from wrapping around.
    if (pos > size || n > size - pos) return false;
    if (n) std::memcpy(out, data + pos, n);
    return true;
}

FileSource::FileSource(const char* path) {
    std::string native = NativePath(path);
    std::error_code error;
    // A missing path or a directory leaves file null and size 0, so every ReadAt fails.
    if (!std::filesystem::is_regular_file(native, error)) return;
    file = std::fopen(native.c_str(), "rb");
    if (file && std::fseek(file, 0, SEEK_END) == 0) {
        long end = std::ftell(file);
        size = end > 0 ? uint64_t(end) : 0;
    }
}

FileSource::~FileSource() {
    if (file) std::fclose(file);
}

bool FileSource::ReadAt(uint64_t pos, void* out, size_t n) {
    if (!file || pos > size || n > size - pos) return false;
    if (std::fseek(file, long(pos), SEEK_SET) != 0) return false;
    return std::fread(out, 1, n, file) == n;
}

int64_t ShoeboxDirectoryStart(ByteSource& archive, bool* fromEnd) {
    uint64_t size = archive.Size();
    uint8_t trailer[7];
    // The last 7 bytes are the trailer: "sbX" then the directory position as a little-endian
    // 32-bit value.
    if (size < 7 || !archive.ReadAt(size - 7, trailer, 7)) return -1;
    if (std::memcmp(trailer, "sbX", 3) != 0) return -1;
    int64_t start = LittleInt32(trailer + 3);
    *fromEnd = start < 0;
    if (start < 0) start += int64_t(size);
    // The directory must begin before the trailer.
    return start >= 0 && uint64_t(start) < size - 7 ? start : -1;
}

bool ReadShoeboxEntry(ByteSource& archive, uint64_t& pos, bool fromEnd, ShoeboxEntry& entry) {
    uint8_t length = 0;
    // A zero length byte ends the directory.
    if (!archive.ReadAt(pos, &length, 1) || length == 0) return false;
    char name[255];
    uint8_t fields[8];
    if (!archive.ReadAt(pos + 1, name, length) || !archive.ReadAt(pos + 1 + length, fields, 8))
        return false;
    // Each entry is one length byte, the name, then data position and stored size as 32-bit
    // fields: 9 + length bytes.
    pos += 9 + length;
    entry.name.assign(name, length);
    entry.dataPosition = LittleInt32(fields) + (fromEnd ? int64_t(archive.Size()) : 0);
    entry.storedSize = LittleInt32(fields + 4);
    return true;
}

bool IsPlainFileName(const std::string& name) {
    // Any ".." inside the name rejects it, so "a..b" fails as well.
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 32 || c == 127 || c == '/' || c == '\\') return false;
    return true;
}

bool UnpackShoeboxEntry(ByteSource& archive, const ShoeboxEntry& entry, std::vector<uint8_t>& out,
                        bool* complete) {
    out.clear();
    if (complete) *complete = false;
    int64_t size = int64_t(archive.Size());
    // Fewer than 4 stored bytes cannot hold the leading claimed size.
    if (entry.storedSize < 4 || entry.dataPosition < 0 || entry.dataPosition > size ||
        entry.storedSize > size - entry.dataPosition || !LzoReady())
        return false;
    std::vector<uint8_t> stored(size_t(entry.storedSize));
    if (!archive.ReadAt(uint64_t(entry.dataPosition), stored.data(), stored.size())) return false;
    // Stored data begins with the claimed unpacked size; a negative claim counts as 0.
    int64_t claimed = std::max<int64_t>(LittleInt32(stored.data()), 0);
    int64_t packed = entry.storedSize - 4;
    // A 1 MB claim over 1000 packed bytes gets room min(1 MB, kMaxUnpackedBytes, 577536).
    int64_t room = std::min({claimed, kMaxUnpackedBytes, packed * kMaxUnpackRatio + kUnpackSlack});
    out.resize(size_t(room));
    lzo_uint produced = lzo_uint(room);
    int result = lzo1x_decompress_safe(stored.data() + 4, lzo_uint(packed), out.data(), &produced,
                                       nullptr);
    // Corrupt or short data still returns true with what came out; only `complete` says whether
    // the output matched the claim.
    out.resize(std::min<size_t>(produced, size_t(room)));
    if (complete) *complete = result == LZO_E_OK && int64_t(out.size()) == claimed;
    return true;
}

std::string ShoeboxCopyName(const ShoeboxEntry& entry) {
    std::string name = "sbx";
    // Position 27 and size 3 give "sbxBD" before the entry name.
    name += char('A' + uint8_t(entry.dataPosition) % 26);
    name += char('A' + uint8_t(entry.storedSize) % 26);
    return name + entry.name;
}

}  // namespace kestrel
