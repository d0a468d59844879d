// The error log.
#include "base/log.h"
#include "base/save_failure_c.h"

#include "platform/clock.h"
#include "platform/code_page.h"
#include "platform/system.h"

namespace kestrel {

namespace {
constexpr int kLogAttempts = 5;
constexpr double kLogRetryMs = 100;
}  // namespace

std::string ErrorLogPath() { return platform::TempDirectory() + "ErrorLog.txt"; }

void ClearErrorLog() { platform::RemoveFile(ErrorLogPath()); }

// Appends one line, written in UTF-8; a busy file is tried five times, 100 ms apart, then the
// line is dropped.
void AppendErrorLogLine(const char* text) {
    std::string line = platform::Utf8FromCp1252(text);
    line += "\r\n";
    std::string path = ErrorLogPath();
    for (int attempt = 0; attempt < kLogAttempts; ++attempt) {
        if (platform::AppendExclusive(path, line.data(), line.size())) return;
        if (attempt + 1 < kLogAttempts) platform::SleepFor(kLogRetryMs);
    }
}

std::string SaveFailureLine(const std::string& file, const std::string& reason) {
    std::string line = "Cannot save " + file + ": " + (reason.empty() ? "unknown reason" : reason);
    for (char& c : line)
        if (static_cast<unsigned char>(c) < ' ') c = '?';
    return line;
}

void LogSaveFailure(const std::string& file, const std::string& reason) {
    AppendErrorLogLine(SaveFailureLine(file, reason).c_str());
}

}  // namespace kestrel
