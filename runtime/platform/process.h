// Platform processes: starting another program with its own argument list (no shell between),
// noticing its end without blocking, and letting it run on without leaving it unreaped.
#pragma once

#include <string>
#include <vector>

namespace kestrel::platform {

constexpr int kNoProcess = -1;

// Starts arguments[0] (looked up in PATH when it holds no "/") with the whole list as its
// arguments. The program gets standard input, output and error and default signal handling,
// and no other descriptor of ours. Returns its process id, or kNoProcess.
int StartProgram(const std::vector<std::string>& arguments);

// True once the program has ended; *exitCode is then its exit status, or 128 + the number of
// the signal that ended it. The ended process is gone afterwards. Never blocks.
bool ProgramEnded(int process, int* exitCode);

// The program will not be waited for: it is reaped once it has ended.
void LetProgramRun(int process);

}  // namespace kestrel::platform
