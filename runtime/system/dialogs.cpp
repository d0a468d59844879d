// File dialogs: FileDialog asks the user for a file to open or to save with the desktop's own
// chooser, the game's window out of full screen meanwhile.
#include <string>
#include <vector>

#include "base/log.h"
#include "platform/code_page.h"
#include "platform/dialog.h"
#include "platform/system.h"
#include "platform/window.h"
#include "render/renderer_c.h"
#include "system/services.h"
#include "system/services_c.h"

namespace kestrel {

namespace {

constexpr size_t kFilterBytes = 1023;

std::vector<std::string> SplitAt(const std::string& text, char separator) {
    std::vector<std::string> pieces(1);
    for (char c : text) {
        if (c == separator)
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    return pieces;
}

std::string WithoutOuterBlanks(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::vector<std::string> PatternList(const std::string& text) {
    std::vector<std::string> patterns;
    for (const std::string& piece : SplitAt(text, ';')) {
        std::string pattern = WithoutOuterBlanks(piece);
        if (pattern == "*.*") pattern = "*";
        if (!pattern.empty()) patterns.push_back(pattern);
    }
    return patterns;
}

// Full screen is left for the chooser's window and taken again afterwards.
class FullscreenPause {
public:
    FullscreenPause() : wasFullscreen(Renderer && Renderer->isFullscreen) {
        if (wasFullscreen) Renderer->LeaveFullscreen();
    }
    ~FullscreenPause() {
        if (wasFullscreen && Renderer) Renderer->EnterFullscreen();
    }
    FullscreenPause(const FullscreenPause&) = delete;
    FullscreenPause& operator=(const FullscreenPause&) = delete;

private:
    const bool wasFullscreen;
};

}  // namespace

std::vector<platform::FileFilter> DialogFilters(const char* filter) {
    std::string text = filter ? filter : "";
    if (text.size() > kFilterBytes) text.resize(kFilterBytes);
    std::vector<platform::FileFilter> filters;
    if (text.empty()) return filters;
    std::vector<std::string> entries = SplitAt(text, '|');
    for (size_t i = 0; i < entries.size() && !entries[i].empty(); i += 2) {
        platform::FileFilter entry;
        entry.name = entries[i];
        if (i + 1 < entries.size()) entry.patterns = PatternList(entries[i + 1]);
        filters.push_back(entry);
    }
    return filters;
}

// Asks for a file to open (save 0) or to save, offering the filter's descriptions and
// patterns ('Images|*.bmp;*.png|All|*.*'), starting in the current folder, which is the
// current folder again afterwards. The path with "/" separators in the game's code page (as
// ListDirectory gives names), or "NO_FILE".
ValueString FileDialog(double save, const ValueString& filter) {
    std::vector<platform::FileFilter> filters = DialogFilters(filter.CStr());
    std::string folder = platform::CurrentDirectory();
    std::string chosen;
    platform::ChooserAnswer answer;
    {
        FullscreenPause pause;
        // The window keeps up with the window system (a pointer it holds is let go as the
        // chooser takes the focus); the game's own handling waits for the chooser's answer.
        answer = platform::ChooseFile(save != 0, filters, folder, platform::PumpEvents, &chosen);
        if (!folder.empty()) platform::SetCurrentDirectory(folder);
    }
    if (answer == platform::ChooserAnswer::Unavailable)
        AppendErrorLogLine("FileDialog: no file chooser (no desktop portal, no zenity)");
    if (answer != platform::ChooserAnswer::Chosen || chosen.empty()) return ValueString("NO_FILE");
    for (char& c : chosen)
        if (c == '\\') c = '/';
    return ValueString(platform::Cp1252NameFromUtf8(chosen).c_str());
}

}  // namespace kestrel
