// Runtime errors: the numbered errors that end a program, and the error state that the end
// report of debug builds reads.
//
// A runtime error records its code and the current source line, says what happened in one
// line on standard error and in the error log, then ends the program the one orderly way (the
// program's end routine, installed by the runtime's core) with a non-zero exit status: the
// error code itself when it is a whole number from 1 to 125, else 1. An error code that is only
// recorded (SetErrorCode, as the line-record files do) leaves the exit status alone. Commands
// never throw to game code.
#pragma once

#include <string>

namespace kestrel {

enum RuntimeErrorCode : int {
    kErrorFileAccess = 3,       // a file could not be read or written
    kErrorNoStorage = 7,        // a bad channel number, or storage could not be obtained
    kErrorBadIndex = 9,         // an array index out of range
    kErrorDataExhausted = 20,   // the data list has no more items
};

extern double ErrorCode;        // the runtime error that ends the program; 0 = a normal end
extern double ErrorLine;        // the line at which the end was requested
extern double CurrentLine;      // the source line being executed, in builds that track it
extern double CurrentMarker;    // the second source-position number, reported as is

void SetErrorCode(double code);                       // ErrorCode = code, ErrorLine = CurrentLine
void SetSourcePosition(double first, double second);  // CurrentMarker, CurrentLine
[[noreturn]] void RuntimeError(double code);          // SetErrorCode(code), report, the program ends

// What an error code means, for reports ("array index out of range"); "runtime error" if unknown.
const char* ErrorMeaning(double code);
// The report line: "Runtime error 9 (array index out of range) at line 12".
std::string ErrorReportLine(double code);
// The exit status a runtime error with this code gives: the code for a whole number from 1 to
// 125, else 1.
int ExitStatusForError(double code);
// The exit status of the program's end: 0, or after a runtime error that error's status. An
// error code only recorded (SetErrorCode) does not make an end unsuccessful.
int EndStatus();

// The routine that ends the program (it must not return). Until one is installed, a runtime
// error ends the process directly.
using ProgramEndRoutine = void (*)();
void SetProgramEndRoutine(ProgramEndRoutine routine);

// Ends the process with the status. Reached again while the process is already ending (a
// runtime error in an exit-time write-back), it ends at once rather than running exit twice.
[[noreturn]] void ExitProcess(int status);

}  // namespace kestrel
