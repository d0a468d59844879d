// The command line: the program's own arguments as one text (CommandLineText), and the
// Windows rules by which RunProcess splits a command line into a program and its arguments.
#include <string>
#include <vector>

#include "system/services.h"
#include "system/services_c.h"

namespace kestrel {

namespace {

std::string& KeptCommandLine() {
    static std::string text;
    return text;
}

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

size_t SkipSeparators(const std::string& line, size_t at) {
    while (at < line.size() && IsSeparator(line[at])) ++at;
    return at;
}

// The program name: quotes group and are dropped; backslashes are plain.
size_t ReadProgramName(const std::string& line, size_t at, std::string* name) {
    bool quoted = false;
    for (; at < line.size() && (quoted || !IsSeparator(line[at])); ++at) {
        if (line[at] == '"') quoted = !quoted;
        else *name += line[at];
    }
    return at;
}

// One argument from `at`; returns where it ends.
size_t ReadArgument(const std::string& line, size_t at, std::string* argument) {
    bool quoted = false;
    while (at < line.size()) {
        size_t backslashes = 0;
        while (at < line.size() && line[at] == '\\') ++backslashes, ++at;
        if (at < line.size() && line[at] == '"') {
            argument->append(backslashes / 2, '\\');
            if (backslashes % 2 == 1) {
                *argument += '"';
            } else if (quoted && at + 1 < line.size() && line[at + 1] == '"') {
                *argument += '"';  // "" inside quotes is one quote, still quoted
                ++at;
            } else {
                quoted = !quoted;
            }
            ++at;
            continue;
        }
        argument->append(backslashes, '\\');
        if (at >= line.size() || (!quoted && IsSeparator(line[at]))) break;
        *argument += line[at++];
    }
    return at;
}

void AppendArguments(const std::string& line, size_t at, std::vector<std::string>* arguments) {
    for (at = SkipSeparators(line, at); at < line.size(); at = SkipSeparators(line, at)) {
        std::string argument;
        at = ReadArgument(line, at, &argument);
        arguments->push_back(argument);
    }
}

bool NeedsQuotes(const std::string& argument) {
    return argument.empty() || argument.find_first_of(" \t\"") != std::string::npos;
}

std::string Quoted(const std::string& argument) {
    std::string out = "\"";
    size_t backslashes = 0;
    for (char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled, and the quote itself escaped.
        out.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        out += c;
        backslashes = 0;
    }
    out.append(backslashes * 2, '\\');
    return out + "\"";
}

}  // namespace

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> parts;
    size_t at = SkipSeparators(line, 0);
    if (at >= line.size()) return parts;
    std::string program;
    at = ReadProgramName(line, at, &program);
    parts.push_back(program);
    AppendArguments(line, at, &parts);
    return parts;
}

std::vector<std::string> SplitArguments(const std::string& line) {
    std::vector<std::string> arguments;
    AppendArguments(line, 0, &arguments);
    return arguments;
}

std::string QuoteArguments(int count, const char* const* arguments) {
    std::string line;
    for (int i = 0; i < count; ++i) {
        std::string argument = arguments[i] ? arguments[i] : "";
        if (i > 0) line += ' ';
        line += NeedsQuotes(argument) ? Quoted(argument) : argument;
    }
    return line;
}

void KeepCommandLineText(const std::string& text) { KeptCommandLine() = text; }

// The arguments the program was started with (not its name), joined by spaces, each quoted
// when it must be so that splitting the text again gives the same arguments.
ValueString CommandLineText() { return ValueString(KeptCommandLine().c_str()); }

}  // namespace kestrel
