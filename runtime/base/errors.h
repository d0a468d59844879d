// Runtime errors: the numbered errors that end a program, and the error state that the end
// report of debug builds reads.
//
// A runtime error records its code and the current source line, then ends the program the
// one orderly way (the program's end routine, installed by the runtime's core). Commands never
// throw to game code.
#pragma once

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
[[noreturn]] void RuntimeError(double code);          // SetErrorCode(code), then the program ends

// The routine that ends the program (it must not return). Until one is installed, a runtime
// error ends the process directly with exit code 0.
using ProgramEndRoutine = void (*)();
void SetProgramEndRoutine(ProgramEndRoutine routine);

// Ends the process with exit code 0. Reached again while the process is already ending (a
// runtime error in an exit-time write-back), it ends at once rather than running exit twice.
[[noreturn]] void ExitProcess();

}  // namespace kestrel
