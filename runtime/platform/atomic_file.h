// Replacing a file's content in one step.
//
// The new content goes to a temporary file in the target's folder, is flushed to the disk and
// then renamed over the target. A crash, a full disk or any failed write leaves the old file
// exactly as it was, and a failed attempt removes its temporary file. A failure keeps the
// system's reason ("No space left on device") for the caller's report.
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
    bool Commit();                                 // sync, close, rename, folder sync; false on any failure
    void Discard();                                // drops the temporary file, target untouched
    const std::string& Failure() const { return failure; }  // the system's reason; empty if none

private:
    std::string target;
    std::string temporary;
    int handle = -1;
    bool failed = false;
    std::string failure;

    bool Fail();                                   // keeps errno's text; always false
};

// Writes size bytes as the whole new content of path; false leaves path as it was (only a
// failed folder sync comes after the rename) and sets failure to the system's reason.
bool ReplaceFileContents(const std::string& path, const void* data, size_t size);
bool ReplaceFileContents(const std::string& path, const void* data, size_t size, std::string& failure);

}  // namespace kestrel::platform
