// Child processes on POSIX: posix_spawnp with a clean signal state and no inherited
// descriptors, polled ends, and detached children reaped once they end.
#include "platform/process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/posix_c.h"

extern char** environ;

namespace kestrel::platform {

namespace {

constexpr int kFirstPrivateDescriptor = 3;
constexpr int kSignalExitBase = 128;

std::vector<int>& DetachedChildren() {
    static std::vector<int> children;
    return children;
}

void ReapDetachedChildren() {
    auto& children = DetachedChildren();
    children.erase(std::remove_if(children.begin(), children.end(),
                                  [](int pid) { return waitpid(pid, nullptr, WNOHANG) != 0; }),
                   children.end());
}

// Signals we handle or ignore come back to their defaults in the child, none blocked.
void CleanSignalState(posix_spawnattr_t* attributes) {
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(attributes, &all);
    posix_spawnattr_setsigmask(attributes, &none);
    posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

void RouteDescriptors(posix_spawn_file_actions_t* actions, int outputTo, bool quiet) {
    if (outputTo >= 0) posix_spawn_file_actions_adddup2(actions, outputTo, STDOUT_FILENO);
    if (quiet) posix_spawn_file_actions_addopen(actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(actions, kFirstPrivateDescriptor);
}

}  // namespace

int SpawnProgram(const std::vector<std::string>& arguments, int outputTo, bool quiet) {
    ReapDetachedChildren();
    if (arguments.empty() || arguments[0].empty()) return kNoProcess;
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    CleanSignalState(&attributes);
    RouteDescriptors(&actions, outputTo, quiet);
    pid_t pid = 0;
    // A program that cannot be executed is reported here, its short-lived child already reaped.
    int failed = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    return failed ? kNoProcess : static_cast<int>(pid);
}

int StartProgram(const std::vector<std::string>& arguments) { return SpawnProgram(arguments, -1, false); }

bool ProgramEnded(int process, int* exitCode) {
    int status = 0;
    pid_t result = waitpid(process, &status, WNOHANG);
    if (result == 0) return false;
    if (result < 0) {
        // Reaped elsewhere (or never ours): it has ended as far as anyone can tell.
        *exitCode = 0;
        return true;
    }
    *exitCode = WIFSIGNALED(status) ? kSignalExitBase + WTERMSIG(status) : WEXITSTATUS(status);
    return true;
}

void LetProgramRun(int process) {
    if (process <= 0) return;
    DetachedChildren().push_back(process);
    ReapDetachedChildren();
}

}  // namespace kestrel::platform
