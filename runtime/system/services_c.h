// Internals of the system services: command-line splitting and quoting, file-name wildcards,
// the download's limits, dialog filters and the library cache.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace kestrel {

// Command lines by the Windows rules: spaces and tabs separate, double quotes group, and
// backslashes escape a double quote that follows them (2n of them give n and a grouping quote,
// 2n + 1 give n and a literal quote); elsewhere backslashes are plain. The program name is
// read with quotes only, no escapes.
std::vector<std::string> SplitCommandLine(const std::string& line);  // program, then arguments
std::vector<std::string> SplitArguments(const std::string& line);    // arguments only
std::string QuoteArguments(int count, const char* const* arguments);  // joined by spaces; splits back the same
void KeepCommandLineText(const std::string& text);                   // what CommandLineText answers

// The file-name match of ListDirectory: "*" any run, "?" one character but ".", ASCII letters
// without case, the whole name.
bool MatchesWildcard(const char* name, const char* pattern);

// The bounds that keep a silent or endless server from holding the game.
struct DownloadLimits {
    double connectMs = 10000;       // for the connection to be accepted
    double idleMs = 30000;          // without a byte moving either way
    size_t maxHeaderBytes = 65536;  // of the response header
};
DownloadLimits& DownloadLimitsInForce();

// Pumps the window's events when there is a window, so that it stays responsive during a wait.
void KeepWindowAlive();

// The chooser's filters from 'Images|*.bmp;*.png|All|*.*': descriptions and pattern lists in
// turn, cut at 1023 bytes and ended by an empty description; "*.*" stands for every file.
std::vector<platform::FileFilter> DialogFilters(const char* filter);

// Whether failed library loads are reported (the game's debug setting, handed down by the core).
using DebugFlagReader = bool (*)();
void SetDebugFlagReader(DebugFlagReader reader);
size_t LoadedLibraryCount();   // libraries in the cache
void ReleaseLoadedLibraries(); // unloads every cached library (process end)

}  // namespace kestrel
