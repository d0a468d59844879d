// Runtime error state and the way a runtime error ends the program.
#include "base/errors.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/log.h"

namespace kestrel {

double ErrorCode = 0;
double ErrorLine = 0;
double CurrentLine = 0;
double CurrentMarker = 0;

namespace {

constexpr int kLastOwnExitStatus = 125;  // 126 and above mean other things to a shell
constexpr int kOtherErrorStatus = 1;

ProgramEndRoutine endRoutine = nullptr;
int raisedStatus = 0;  // the exit status of the runtime error that ends the program, if any

// A report number: whole numbers as such, others with their fraction.
std::string ReportNumber(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.15g", value);
    return text;
}

}  // namespace

const char* ErrorMeaning(double code) {
    switch (static_cast<int>(code == std::trunc(code) && std::fabs(code) < 1e9 ? code : -1)) {
        case kErrorFileAccess: return "a file could not be read or written";
        case kErrorNoStorage: return "bad channel number or no storage";
        case kErrorBadIndex: return "array index out of range";
        case kErrorDataExhausted: return "no more data items";
        default: return "runtime error";
    }
}

std::string ErrorReportLine(double code) {
    std::string line = "Runtime error " + ReportNumber(code) + " (" + ErrorMeaning(code) + ")";
    if (CurrentLine != 0) line += " at line " + ReportNumber(CurrentLine);
    if (CurrentMarker != 0) line += ", marker " + ReportNumber(CurrentMarker);
    return line;
}

int ExitStatusForError(double code) {
    if (code == std::trunc(code) && code >= 1 && code <= kLastOwnExitStatus) return int(code);
    return kOtherErrorStatus;
}

int EndStatus() { return raisedStatus; }

void SetProgramEndRoutine(ProgramEndRoutine routine) { endRoutine = routine; }

// Records the error that ends the program and the line it happened at.
void SetErrorCode(double code) {
    ErrorCode = code;
    ErrorLine = CurrentLine;
}

// Records the source position of builds that track it.
void SetSourcePosition(double first, double second) {
    CurrentMarker = first;
    CurrentLine = second;
}

// Ends the program with a runtime error.
void RuntimeError(double code) {
    SetErrorCode(code);
    std::string line = ErrorReportLine(code);
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", line.c_str());
    AppendErrorLogLine(line.c_str());
    raisedStatus = ExitStatusForError(code);
    if (endRoutine) endRoutine();
    ExitProcess(raisedStatus);
}

void ExitProcess(int status) {
    static bool exiting = false;
    if (exiting) std::_Exit(status);
    exiting = true;
    std::fflush(stdout);
    std::exit(status);
}

}  // namespace kestrel
