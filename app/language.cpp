// TextFile: the data file in the user's language. The first of LC_ALL, LC_TIME and LANG that is
// set names the language ("de_AT.UTF-8"); velmora reads "text.de_AT.txt" when it is there,
// else "text.de.txt", else "text.txt".
#include <cstdlib>
#include <string>

#include "game_state.h"

namespace velmora {

using namespace kestrel;

namespace {

constexpr size_t kLongestLanguage = 16;

std::string LocaleSetting() {
    for (const char* name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value) return value;
    }
    return std::string();
}

// "de_AT.UTF-8@euro" gives "de_AT"; anything but letters and "_" gives nothing, so no setting
// can name a file outside the program's folder.
std::string LanguageOf(const std::string& setting) {
    std::string language = setting.substr(0, setting.find_first_of(".@"));
    if (language.empty() || language.size() > kLongestLanguage || language == "C" || language == "POSIX")
        return std::string();
    for (char c : language)
        if (!(c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return std::string();
    return language;
}

ValueString ChooseTextFile() {
    std::string language = LanguageOf(LocaleSetting());
    for (std::string candidate : {language, language.substr(0, language.find('_'))}) {
        if (candidate.empty()) continue;
        ValueString name(("text." + candidate + ".txt").c_str());
        if (FileExists(name) == 1) return name;
    }
    return "text.txt";
}

}  // namespace

const ValueString& TextFile() {
    if (textFile.Length() == 0) textFile = ChooseTextFile();
    return textFile;
}

}  // namespace velmora
