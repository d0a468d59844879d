// Write-back at process exit: a changed key/value table first, then a changed line file.
// EndProgram leaves through exit(), so one exit hook covers every way the program ends.
#include <cstdlib>

#include "files/files_c.h"
#include "files/ini_files_c.h"
#include "files/line_files_c.h"

namespace kestrel {

namespace {

void WriteBackAtExit() {
    GameIniTable().Save();
    GameLineCache().WriteBack();
}

}  // namespace

void EnsureExitWriteBack() {
    static const bool registered = std::atexit(WriteBackAtExit) == 0;
    (void)registered;
}

}  // namespace kestrel
