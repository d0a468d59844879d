// Test helpers: temporary folders, child programs with captured output, X11 tools.
#pragma once

#include <string>
#include <vector>

namespace kestrel::test {

// A fresh folder under TMPDIR (or /tmp), removed with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
private:
    std::string path_;
};

// A fresh folder that TMPDIR names for the object's life (the runtime's temporary directory,
// where its error log goes); the old TMPDIR comes back afterwards.
class TempTmpdir : public TempDir {
public:
    TempTmpdir();
    ~TempTmpdir();
private:
    std::string old_;
    bool hadOld_ = false;
};

std::string ReadFile(const std::string& path);               // whole file; empty when absent
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);

// A child program with its standard output and error captured in a file.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                 const std::string& outputFile);
    ~ChildProcess();                          // kills the child if it still runs
    int pid() const { return pid_; }
    int WaitExit(double timeoutSeconds);      // exit code; -1 on timeout, -2 killed by signal
    bool Running();
    std::string Output() const;
    bool WaitForOutput(const std::string& text, double timeoutSeconds);  // text shows up
private:
    int pid_ = -1;
    int status_ = 0;
    bool exited_ = false;
    std::string outputFile_;
};

std::string RunCommand(const std::string& command);          // standard output of a shell line
bool HaveDisplay();                                          // DISPLAY is set and reachable
std::string FindWindow(int pid, double timeoutSeconds);      // X window id of a process's window
void SleepSeconds(double seconds);

}  // namespace kestrel::test
