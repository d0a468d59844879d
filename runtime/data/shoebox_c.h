// The Shoebox archive format: reading, unpacking and building archives.
//
// An archive ends in "sbX" and a 32-bit directory position (negative: counted back from the
// end of the file, and then every data position is too). The directory is a list of
// (name length, name, data position, stored size) entries ended by a zero length; each data
// block holds a 32-bit unpacked size and an LZO1X stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kestrel {

constexpr int64_t kMaxUnpackedBytes = int64_t(512) << 20;

// Random-access bytes of an archive: a file or a memory block.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    virtual bool ReadAt(uint64_t pos, void* out, size_t n) = 0;  // false when short
};

class MemorySource : public ByteSource {
public:
    MemorySource(const uint8_t* data, size_t size) : data(data), size(size) {}
    uint64_t Size() const override { return size; }
    bool ReadAt(uint64_t pos, void* out, size_t n) override;
private:
    const uint8_t* data;
    size_t size;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(const char* path);  // "/" or "\" separators
    ~FileSource() override;
    bool IsOpen() const { return file != nullptr; }
    uint64_t Size() const override { return size; }
    bool ReadAt(uint64_t pos, void* out, size_t n) override;
private:
    std::FILE* file = nullptr;
    uint64_t size = 0;
};

struct ShoeboxEntry {
    std::string name;
    int64_t dataPosition = 0;  // from the start of the file
    int32_t storedSize = 0;
};

// The directory's start, or -1 when the trailer or its position is broken.
int64_t ShoeboxDirectoryStart(ByteSource& archive, bool* fromEnd);
// Calls visit(entry) for each entry in order until it returns true or the directory ends.
// False when the archive is broken.
template <typename Visit>
bool ForEachShoeboxEntry(ByteSource& archive, Visit visit);
// True for a name that can only ever be a plain file name in one folder.
bool IsPlainFileName(const std::string& name);
// Unpacks an entry (positions checked against the archive). `complete` tells whether the
// stream decoded cleanly; on a broken stream `out` holds what was decoded.
bool UnpackShoeboxEntry(ByteSource& archive, const ShoeboxEntry& entry, std::vector<uint8_t>& out,
                        bool* complete = nullptr);
// Packs data as an entry's data block (unpacked size + LZO1X); false when too large.
bool PackShoeboxData(const uint8_t* data, size_t size, std::vector<uint8_t>& block);

struct ShoeboxFile {
    std::string name;            // a plain file name of 1 to 255 bytes
    std::vector<uint8_t> data;
};
// A whole archive: data blocks, directory, trailer. `fromEnd` writes every position as
// counted back from the end. False for a bad name or an archive of 2 GB or more.
bool BuildShoeboxArchive(const std::vector<ShoeboxFile>& files, bool fromEnd,
                         std::vector<uint8_t>& archive);
// The name under which an entry is extracted, without the folder: "sbx", two letters, name.
std::string ShoeboxCopyName(const ShoeboxEntry& entry);

// Reads the entry that starts at `pos`; false at the end of the directory or a short read.
bool ReadShoeboxEntry(ByteSource& archive, uint64_t& pos, bool fromEnd, ShoeboxEntry& entry);

template <typename Visit>
bool ForEachShoeboxEntry(ByteSource& archive, Visit visit) {
    bool fromEnd = false;
    int64_t start = ShoeboxDirectoryStart(archive, &fromEnd);
    if (start < 0) return false;
    uint64_t pos = uint64_t(start);
    ShoeboxEntry entry;
    while (ReadShoeboxEntry(archive, pos, fromEnd, entry))
        if (visit(entry)) break;
    return true;
}

}  // namespace kestrel
