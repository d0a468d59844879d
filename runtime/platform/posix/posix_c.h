// What the POSIX backend files share.
#pragma once

#include <string>
#include <vector>

#include "platform/dialog.h"

namespace kestrel::platform {

// Starts a program as StartProgram does; with outputTo >= 0 its standard output goes to that
// descriptor, and with quiet its standard error is dropped. A process id, or kNoProcess.
int SpawnProgram(const std::vector<std::string>& arguments, int outputTo, bool quiet);

// The file chooser of the XDG desktop portal over the session bus; Unavailable, quickly, when
// there is no bus or no portal on it.
ChooserAnswer ChooseWithPortal(bool save, const std::vector<FileFilter>& filters, const std::string& folder,
                               WaitTick tick, std::string* path);

// A pattern for GTK's choosers, whose globs tell letter case apart: "*.png" becomes "*.[pP][nN][gG]".
std::string CaseBlindGlob(const std::string& pattern);

}  // namespace kestrel::platform
