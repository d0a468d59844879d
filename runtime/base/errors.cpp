// Runtime error state and the way a runtime error ends the program.
#include "base/errors.h"

#include <cstdio>
#include <cstdlib>

namespace kestrel {

double ErrorCode = 0;
double ErrorLine = 0;
double CurrentLine = 0;
double CurrentMarker = 0;

namespace {
ProgramEndRoutine endRoutine = nullptr;
}  // namespace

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
    if (endRoutine) endRoutine();
    ExitProcess();
}

void ExitProcess() {
    static bool exiting = false;
    if (exiting) std::_Exit(0);
    exiting = true;
    std::fflush(stdout);
    std::exit(0);
}

}  // namespace kestrel
