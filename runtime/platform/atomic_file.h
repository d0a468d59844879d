// Replacing a file's content in one step.
//
// The new content goes to a temporary file in the target's folder, is flushed to the disk and
// then renamed over the target. A crash, a full disk or any failed write leaves the old file
// exactly as it was, and a failed attempt removes its temporary file.
#pragma once

#include <cstddef>
#include <string>

namespace kestrel::platform {

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();                           // discards a write that was not committed
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Begin(const std::string& path);           // temporary file beside path; false if none
    bool Write(const void* data, size_t size);     // appends; a failure spoils the whole write
    bool Commit();                                 // sync and rename over path; false keeps the old file
    void Discard();                                // drops the temporary file, target untouched

private:
    std::string target;
    std::string temporary;
    int handle = -1;
    bool failed = false;
};

// Writes size bytes as the whole new content of path; false leaves path as it was.
bool ReplaceFileContents(const std::string& path, const void* data, size_t size);

}  // namespace kestrel::platform
