// System services: the current folder listed, other programs started, documents fetched over
// HTTP, the desktop's file chooser, functions of shared libraries bound by name, and text for
// an attached debugger.
//
// None of them raises a runtime error of its own (ListDirectory dimensions its array, with the
// array's errors 7 and 9): failures come back as 0, "NO_FILE" or a null pointer. Commands that
// wait (RunProcess with wait, DownloadFile) keep the game's window alive meanwhile.
#pragma once

#include "values/arrays.h"
#include "values/value_string.h"

namespace kestrel {

double ListDirectory(const ValueString& pattern, TextArray& names);  // folders * 65536 + files
double RunProcess(const ValueString& commandLine, double wait, double show, double& exitCode);  // 1: started
double DownloadFile(const ValueString& host, const ValueString& path, double port, const ValueString& localFile);  // 1: saved
ValueString CommandLineText();                                       // the program's arguments, quoted
ValueString FileDialog(double save, const ValueString& filter);      // the chosen path, or "NO_FILE"
void BindLibraryFunction(ValueString& library, const ValueString& function, void*& pointer);  // null: missing
void DebugOutput(const ValueString& text);    // "TX" + text to an attached debugger, else nothing

}  // namespace kestrel
