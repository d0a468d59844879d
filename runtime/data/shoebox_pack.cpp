// Making Shoebox archives: LZO1X data blocks, the directory and the trailer, in either
// position form. Used by the shoebox tool and by tests.
#include <lzo/lzo1x.h>


#include "data/shoebox_c.h"

namespace kestrel {
namespace {

// Appends the low 32 bits least significant byte first, so a negative position such as -8 is
// stored as the two's complement bytes F8 FF FF FF.
void PutInt32(std::vector<uint8_t>& out, int64_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(uint64_t(value) >> (8 * i)));
}

}  // namespace

bool PackShoeboxData(const uint8_t* data, size_t size, std::vector<uint8_t>& block) {
    // The function-local static runs lzo_init once per process; if it fails, every later call
    // returns false.
    static const bool lzoReady = lzo_init() == LZO_E_OK;
    if (int64_t(size) > kMaxUnpackedBytes || !lzoReady) return false;
    std::vector<uint8_t> work(LZO1X_1_MEM_COMPRESS);
    block.clear();
    PutInt32(block, int64_t(size));
    // Leaves room after the 4-byte size for LZO1X's worst-case growth on incompressible input;
    // 1000 bytes reserve 4 + 1000 + 62 + 67 = 1133.
    block.resize(4 + size + size / 16 + 64 + 3);
    lzo_uint packed = 0;
    // An empty vector's data() may be null, so a zero-length input passes the block's own pointer
    // instead.
    if (lzo1x_1_compress(size ? data : block.data(), lzo_uint(size), block.data() + 4, &packed,
                         work.data()) != LZO_E_OK)
        return false;
    // Trims the block to the size header plus the bytes the compressor actually produced.
    block.resize(4 + packed);
    return true;
}

bool BuildShoeboxArchive(const std::vector<ShoeboxFile>& files, bool fromEnd,
                         std::vector<uint8_t>& archive) {
    archive.clear();
    std::vector<uint8_t> block;
    std::vector<int64_t> positions, sizes;
    for (const ShoeboxFile& file : files) {
        if (!IsPlainFileName(file.name) || file.name.size() > 255) return false;
        if (!PackShoeboxData(file.data.data(), file.data.size(), block)) return false;
        positions.push_back(int64_t(archive.size()));
        sizes.push_back(int64_t(block.size()));
        archive.insert(archive.end(), block.begin(), block.end());
        // Checked after each block, so every data position fits a signed 32-bit field.
        if (archive.size() >= (size_t(1) << 31)) return false;
    }
    int64_t directoryStart = int64_t(archive.size());
    // The final length counts the data, the directory's zero end byte, and the 7-byte trailer
    // ("sbX" plus a 4-byte position); each entry adds 9 bytes besides its name.
    int64_t total = directoryStart + 1 + 7;
    for (const ShoeboxFile& file : files) total += 9 + int64_t(file.name.size());
    if (total >= (int64_t(1) << 31)) return false;
    // In from-end form, each position is its offset minus the final length; a block at 0 in a
    // 100-byte archive is written as -100.
    int64_t shift = fromEnd ? -total : 0;
    for (size_t i = 0; i < files.size(); ++i) {
        archive.push_back(uint8_t(files[i].name.size()));
        archive.insert(archive.end(), files[i].name.begin(), files[i].name.end());
        PutInt32(archive, positions[i] + shift);
        PutInt32(archive, sizes[i]);
    }
    archive.push_back(0);
    archive.insert(archive.end(), {'s', 'b', 'X'});
    PutInt32(archive, directoryStart + shift);
    return true;
}

}  // namespace kestrel
