// The one line every failed write leaves in the error log, in the same words wherever the
// write was: "Cannot save <file>: <reason>", the reason in the system's words.
#pragma once

#include <string>

namespace kestrel {

std::string SaveFailureLine(const std::string& file, const std::string& reason);  // control bytes as "?"
void LogSaveFailure(const std::string& file, const std::string& reason);          // that line to the log

}  // namespace kestrel
