// Whole-file reads.
#include "base/whole_file_c.h"

#include "base/errors.h"

#include <filesystem>
#include <new>

namespace kestrel {

std::FILE* OpenForReading(const std::string& nativePath) {
    if (nativePath.empty()) return nullptr;
    std::error_code error;
    // The error_code overload keeps a failed check from throwing; the path then goes on to fopen,
    // which decides whether it opens.
    if (std::filesystem::is_directory(nativePath, error)) return nullptr;
    return std::fopen(nativePath.c_str(), "rb");
}

bool ReadWholeFileBytes(const std::string& nativePath, std::unique_ptr<uint8_t[]>& data,
                        size_t& size, size_t limit) {
    size = 0;
    data.reset();
    std::FILE* file = OpenForReading(nativePath);
    if (!file) return false;
    // The size comes from seeking to the end: a failed ftell gives -1, and a file over `limit`
    // (say 2000 bytes against 1024) returns false before anything is allocated.
    bool ok = std::fseek(file, 0, SEEK_END) == 0;
    long length = ok ? std::ftell(file) : -1;
    ok = length >= 0 && uint64_t(length) <= limit && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        // At least one byte is allocated, so an empty file still returns true with a non-null
        // buffer and size 0.
        data.reset(new (std::nothrow) uint8_t[length > 0 ? size_t(length) : 1]);
        if (!data) {
            // The file is closed before the error is raised.
            std::fclose(file);
            RuntimeError(kErrorNoStorage);
        }
        ok = std::fread(data.get(), 1, size_t(length), file) == size_t(length);
    }
    std::fclose(file);
    if (!ok) {
        data.reset();
        return false;
    }
    size = size_t(length);
    return true;
}

bool ReadWholeFileText(const std::string& nativePath, std::string& content) {
    content.clear();
    std::FILE* file = OpenForReading(nativePath);
    if (!file) return false;
    char block[65536];
    size_t n;
    while ((n = std::fread(block, 1, sizeof block, file)) > 0) content.append(block, n);
    bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

}  // namespace kestrel
