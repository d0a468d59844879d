// Reading a whole file into memory. Both readers take native paths ("/" separators).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace kestrel {

// Opens an existing regular file for reading; null for a missing file, an empty path or a folder.
std::FILE* OpenForReading(const std::string& nativePath);

// The bytes of a file of at most `limit` bytes; false when missing, unreadable or too big.
// Memory that cannot be had for them is runtime error 7.
bool ReadWholeFileBytes(const std::string& nativePath, std::unique_ptr<uint8_t[]>& data,
                        size_t& size, size_t limit);

// The whole content of a file as text; false when it cannot be opened or read.
bool ReadWholeFileText(const std::string& nativePath, std::string& content);

}  // namespace kestrel
