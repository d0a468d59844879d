// Finding data files: the two archive records and the look-up every loader goes through.
#pragma once

#include <string>

namespace kestrel {

// One archive record.
struct Shoebox {
    bool active = true;          // may be consulted
    std::string archivePath;     // the archive file
    std::string extractedPath;   // the last copy unpacked from it; empty = none
    ~Shoebox();                  // deletes the copy
};

extern Shoebox ImageShoebox;  // pictures, fonts, sounds, key/value and line files
extern Shoebox DataShoebox;   // music and video

// Sets the archive path: active again, the old copy deleted.
void SetShoeboxPath(Shoebox& box, const char* path);
// Deletes the extracted copy of both archives (shut-down).
void ReleaseShoeboxes();

// What a look-up that finds nothing leaves behind: a line in the error log naming the file and
// where it was looked for, or nothing (the runtime's own optional files).
enum class IfMissing { kSay, kQuiet };

// Finds a data file ("/" or "\" separators) on disk or in the archive. True with `nativePath`
// naming a readable file, always spelt for the file system (the file on disk or the copy
// unpacked into the temporary directory).
bool ResolveDataFile(Shoebox& box, const char* name, std::string& nativePath,
                     IfMissing ifMissing = IfMissing::kSay);

}  // namespace kestrel
