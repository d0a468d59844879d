// Platform file chooser: the desktop's own dialog asking for a file to open or to save.
#pragma once

#include <string>
#include <vector>

namespace kestrel::platform {

struct FileFilter {
    std::string name;                   // shown to the user (Windows-1252)
    std::vector<std::string> patterns;  // "*" any run, "?" one character; letters match either case
};

enum class ChooserAnswer { Chosen, Cancelled, Unavailable };

using WaitTick = void (*)();  // called every few milliseconds while the user decides; may be null

// Blocks until the user answers, calling tick meanwhile (so that the caller's window can keep
// up with the window system). The chooser starts in folder and offers the filters in order,
// the first one selected; save asks for a file to write (a new name allowed, an existing file
// confirmed). *path is the chosen file's path when the answer is Chosen. Unavailable: the
// desktop has no chooser to offer.
ChooserAnswer ChooseFile(bool save, const std::vector<FileFilter>& filters, const std::string& folder,
                         WaitTick tick, std::string* path);

}  // namespace kestrel::platform
