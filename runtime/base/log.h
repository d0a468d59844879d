// The error log: "ErrorLog.txt" in the temporary directory, the runtime's one diagnostic
// channel. Lines are given in Windows-1252, as all runtime texts, and stored in UTF-8. Each line
// ends in "\r\n"; a busy file is tried a few times, then the line is dropped.
#pragma once

#include <string>

namespace kestrel {

void AppendErrorLogLine(const char* text);  // one line to the error log, five tries
std::string ErrorLogPath();                 // "ErrorLog.txt" in the temporary directory
void ClearErrorLog();                       // deletes the log (start-up)

}  // namespace kestrel
