// Platform system services: folders, the program's own path, files, dialogs and debuggers.
#pragma once

#include <string>

namespace kestrel::platform {

std::string TempDirectory();                    // TMPDIR, else /tmp; always ends in "/"
std::string ExecutablePath();                   // the running program's full path
std::string CurrentDirectory();                 // without a trailing "/" (except the root)
bool SetCurrentDirectory(const std::string& path);  // true on success
bool RemoveFile(const std::string& path);       // true when the file was removed
std::string LastSystemError();                  // why this thread's last failed call failed
bool AppendExclusive(const std::string& path, const char* data, size_t size);  // locked append
void ShowMessageBox(const char* title, const char* text);  // blocks until answered
bool DebuggerAttached();                        // a tracer is attached to this process
std::string EnvironmentValue(const char* name);  // empty when unset
bool StartProcess(const char* commandLine);     // runs a command line detached; true when started
void KeepFreedMemoryForReuse();                 // freed memory stays with the process for reuse
void GiveBackFreedMemory();                     // the free memory kept so far goes back to the system

}  // namespace kestrel::platform
