// The file chooser on POSIX desktops: the XDG desktop portal when one answers on the session
// bus, else zenity's file selection, else none.
#include "platform/dialog.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/code_page.h"
#include "platform/posix/posix_c.h"
#include "platform/process.h"

namespace kestrel::platform {

namespace {

// Output past this many bytes is still read but dropped, so the pipe keeps draining until zenity
// closes it.
constexpr size_t kMaxAnswerBytes = 65536;
// zenity's exit status when the user cancels; any other nonzero status counts as no chooser at
// all.
constexpr int kZenityCancelled = 1;
// Poll timeout, so the caller's tick runs at least this often while zenity is open.
constexpr int kTickMs = 20;

// zenity splits a filter's patterns at spaces: a space inside a pattern matches any character.
std::string ZenityFilter(const FileFilter& filter) {
    // Names and patterns arrive as Windows-1252 and go to zenity as UTF-8; a filter "Images" with
    // pattern "*.png" becomes "Images | *.[pP][nN][gG]".
    std::string text = Utf8FromCp1252(filter.name.c_str()) + " |";
    for (const std::string& pattern : filter.patterns) {
        std::string glob = CaseBlindGlob(Utf8FromCp1252(pattern.c_str()));
        for (char& c : glob)
            if (c == ' ') c = '?';
        text += " " + glob;
    }
    return text;
}

std::vector<std::string> ZenityArguments(bool save, const std::vector<FileFilter>& filters,
                                         const std::string& folder) {
    std::vector<std::string> arguments = {"zenity", "--file-selection"};
    if (save) {
        arguments.push_back("--save");
        arguments.push_back("--confirm-overwrite");
    }
    // A missing trailing slash is added, so "/tmp" becomes "--filename=/tmp/".
    if (!folder.empty()) arguments.push_back("--filename=" + folder + (folder.back() == '/' ? "" : "/"));
    for (const FileFilter& filter : filters) arguments.push_back("--file-filter=" + ZenityFilter(filter));
    return arguments;
}

// Everything the program writes until it closes its output, at most kMaxAnswerBytes kept.
std::string ReadUntilClosed(int descriptor, WaitTick tick) {
    std::string text;
    char buffer[4096];
    for (;;) {
        pollfd entry{descriptor, POLLIN, 0};
        // A timeout gives the caller a tick; readiness or a poll error falls through to read,
        // which ends the loop on end of file or failure.
        if (poll(&entry, 1, kTickMs) == 0) {
            if (tick) tick();
            continue;
        }
        ssize_t n = read(descriptor, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return text;
        // The size is checked before appending, so the kept text can exceed kMaxAnswerBytes by at
        // most one 4096-byte chunk.
        if (text.size() < kMaxAnswerBytes) text.append(buffer, static_cast<size_t>(n));
    }
}

int WaitForExit(int process) {
    int status = 0;
    // Retries only on EINTR; any other failure, or a child killed by a signal, yields -1, which
    // the caller treats as unavailable.
    while (waitpid(process, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool HaveDisplay() {
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

ChooserAnswer ChooseWithZenity(bool save, const std::vector<FileFilter>& filters, const std::string& folder,
                               WaitTick tick, std::string* path) {
    // Without a display zenity says no more than a cancelled dialog would.
    if (!HaveDisplay()) return ChooserAnswer::Unavailable;
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) return ChooserAnswer::Unavailable;
    int process = SpawnProgram(ZenityArguments(save, filters, folder), pipeEnds[1], true);
    // The parent's write end is closed at once, so the read sees end of file when zenity exits.
    close(pipeEnds[1]);
    if (process == kNoProcess) {
        close(pipeEnds[0]);
        return ChooserAnswer::Unavailable;
    }
    std::string answer = ReadUntilClosed(pipeEnds[0], tick);
    close(pipeEnds[0]);
    int code = WaitForExit(process);
    if (code == kZenityCancelled) return ChooserAnswer::Cancelled;
    if (code != 0) return ChooserAnswer::Unavailable;
    // The path ends with one newline; an answer that is empty after removing it counts as
    // cancelled.
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    if (answer.empty()) return ChooserAnswer::Cancelled;
    *path = answer;
    return ChooserAnswer::Chosen;
}

}  // namespace

std::string CaseBlindGlob(const std::string& pattern) {
    std::string glob;
    for (char c : pattern) {
        // Only ASCII letters get a bracket pair, e.g. "a" becomes "[aA]"; a literal "[" becomes
        // "[[]" so it is not taken as the start of a class.
        char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        if (lower != upper) glob += std::string("[") + lower + upper + "]";
        else if (c == '[') glob += "[[]";
        else glob += c;
    }
    return glob;
}

ChooserAnswer ChooseFile(bool save, const std::vector<FileFilter>& filters, const std::string& folder,
                         WaitTick tick, std::string* path) {
    // zenity is tried only when the portal reports Unavailable, so a cancel or a choice in the
    // portal is final.
    ChooserAnswer answer = ChooseWithPortal(save, filters, folder, tick, path);
    if (answer != ChooserAnswer::Unavailable) return answer;
    return ChooseWithZenity(save, filters, folder, tick, path);
}

}  // namespace kestrel::platform
