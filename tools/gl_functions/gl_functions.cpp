// gl_functions: writes the table of OpenGL functions and what provides each of them, read from
// the Khronos registry (gl.xml, Debian package khronos-api).
//
//   gl_functions GL_XML OUTPUT         writes the table
//   gl_functions --check GL_XML TABLE  exit 1 when TABLE differs from what GL_XML gives
//
// Each line of the table is {"name", compat, core, "extensions"}: the desktop GL version (major *
// 10 + minor) whose compatibility profile first has the function, the version from which the
// core profile has it for good (0 when it has it at no version), and the space-separated GL
// extensions that offer it. OpenGL ES and SC entries are left out.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Tag {
    std::string name;                           // empty for text, comments and declarations
    bool closing = false;                       // </name>
    bool selfClosing = false;                   // <name ... />
    std::map<std::string, std::string> attributes;
};

struct Provision {
    int compat = 0;                  // first version with the function; 0 = none
    int core = 0;                    // core profile has it from this version on; 0 = none
    bool inCore = false;             // present in the core profile at the version being read
    std::vector<std::string> extensions;
};

// Reads one tag starting at `pos` (at a '<'); returns the position after it.
size_t ReadTag(const std::string& xml, size_t pos, Tag& tag) {
    tag = Tag();
    if (xml.compare(pos, 4, "<!--") == 0) {
        size_t end = xml.find("-->", pos + 4);
        return end == std::string::npos ? xml.size() : end + 3;
    }
    if (xml.compare(pos, 2, "<?") == 0 || xml.compare(pos, 2, "<!") == 0) {
        size_t end = xml.find('>', pos);
        return end == std::string::npos ? xml.size() : end + 1;
    }
    size_t i = pos + 1;
    if (i < xml.size() && xml[i] == '/') {
        tag.closing = true;
        ++i;
    }
    auto isNameChar = [&](size_t k) {
        if (k >= xml.size()) return false;
        char c = xml[k];
        return c != '>' && c != '/' && c != '=' && c != ' ' && c != '\t' &&
               c != '\n' && c != '\r';
    };
    size_t start = i;
    while (i < xml.size() && isNameChar(i)) ++i;
    tag.name = xml.substr(start, i - start);
    while (i < xml.size() && xml[i] != '>') {
        if (xml[i] == '/') {
            tag.selfClosing = true;
            ++i;
            continue;
        }
        if (!isNameChar(i)) {
            ++i;
            continue;
        }
        size_t keyStart = i;
        while (i < xml.size() && isNameChar(i)) ++i;
        std::string key = xml.substr(keyStart, i - keyStart);
        while (i < xml.size() && (xml[i] == ' ' || xml[i] == '=')) ++i;
        if (i >= xml.size() || (xml[i] != '"' && xml[i] != '\'')) continue;
        char quote = xml[i++];
        size_t valueEnd = xml.find(quote, i);
        if (valueEnd == std::string::npos) return xml.size();
        tag.attributes[key] = xml.substr(i, valueEnd - i);
        i = valueEnd + 1;
    }
    return i < xml.size() ? i + 1 : xml.size();
}

std::string Attribute(const Tag& tag, const char* key) {
    auto it = tag.attributes.find(key);
    return it == tag.attributes.end() ? std::string() : it->second;
}

// "4.5" -> 45; 0 when the text is not a version.
int VersionNumber(const std::string& text) {
    if (text.size() != 3 || text[1] != '.' || text[0] < '1' || text[0] > '9' || text[2] < '0' ||
        text[2] > '9')
        return 0;
    return (text[0] - '0') * 10 + (text[2] - '0');
}

bool SupportsDesktopGl(const std::string& supported) {
    std::stringstream parts(supported);
    std::string api;
    while (std::getline(parts, api, '|'))
        if (api == "gl" || api == "glcore") return true;
    return false;
}

class Registry {
public:
    bool Read(const std::string& xml);
    std::string Table() const;

private:
    void Command(const std::string& name);

    std::map<std::string, Provision> functions_;
    int featureVersion_ = 0;      // inside a desktop GL <feature>
    std::string extension_;       // inside a desktop GL <extension>
    bool inBlock_ = false;        // inside <require> or <remove> that concerns desktop GL
    bool removing_ = false;
    std::string profile_;
};

void Registry::Command(const std::string& name) {
    Provision& p = functions_[name];
    if (!extension_.empty()) {
        for (const std::string& e : p.extensions)
            if (e == extension_) return;
        p.extensions.push_back(extension_);
        return;
    }
    if (removing_) {
        if (profile_ == "core") {
            p.inCore = false;
            p.core = 0;
        }
        return;
    }
    if (profile_ != "core" && (p.compat == 0 || featureVersion_ < p.compat))
        p.compat = featureVersion_;
    if (profile_ != "compatibility" && !p.inCore) {
        p.inCore = true;
        p.core = featureVersion_;
    }
}

bool Registry::Read(const std::string& xml) {
    int lastVersion = 0;
    size_t pos = 0;
    Tag tag;
    while ((pos = xml.find('<', pos)) != std::string::npos) {
        pos = ReadTag(xml, pos, tag);
        if (tag.name == "feature") {
            featureVersion_ = 0;
            if (tag.closing || Attribute(tag, "api") != "gl") continue;
            featureVersion_ = VersionNumber(Attribute(tag, "number"));
            if (featureVersion_ <= lastVersion) {
                std::fprintf(stderr, "gl_functions: GL versions out of order in the registry\n");
                return false;
            }
            lastVersion = featureVersion_;
        } else if (tag.name == "extension") {
            extension_.clear();
            if (!tag.closing && !tag.selfClosing && SupportsDesktopGl(Attribute(tag, "supported")))
                extension_ = Attribute(tag, "name");
        } else if (tag.name == "require" || tag.name == "remove") {
            std::string api = Attribute(tag, "api");
            inBlock_ = !tag.closing && !tag.selfClosing && (api.empty() || api == "gl") &&
                       (featureVersion_ != 0 || !extension_.empty());
            removing_ = tag.name == "remove";
            profile_ = Attribute(tag, "profile");
        } else if (tag.name == "command" && inBlock_) {
            std::string name = Attribute(tag, "name");
            if (!name.empty()) Command(name);
        }
    }
    return !functions_.empty();
}

std::string Registry::Table() const {
    std::string out =
        "// The table of render/gl_registry.cpp, generated by tools/gl_functions from the Khronos\n"
        "// registry gl.xml; do not edit.\n"
        "// {name, compatibility version, core version (0 = none), extensions}, sorted by name.\n";
    for (const auto& [name, p] : functions_) {
        std::string extensions;
        for (const std::string& e : p.extensions) extensions += (extensions.empty() ? "" : " ") + e;
        out += "{\"" + name + "\", " + std::to_string(p.compat) + ", " + std::to_string(p.core) +
               ", \"" + extensions + "\"},\n";
    }
    return out;
}

bool ReadWhole(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

int Usage() {
    std::fputs("usage: gl_functions GL_XML OUTPUT\n"
               "       gl_functions --check GL_XML TABLE\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool check = argc == 4 && std::string(argv[1]) == "--check";
    if (argc != 3 && !check) return Usage();
    std::string xmlPath = argv[check ? 2 : 1], tablePath = argv[check ? 3 : 2];
    std::string xml;
    Registry registry;
    if (!ReadWhole(xmlPath, xml) || !registry.Read(xml)) {
        std::fprintf(stderr, "gl_functions: cannot read functions from %s\n", xmlPath.c_str());
        return 1;
    }
    std::string table = registry.Table();
    if (check) {
        std::string committed;
        bool same = ReadWhole(tablePath, committed) && committed == table;
        if (!same) std::fprintf(stderr, "gl_functions: %s is not what %s gives\n",
                                tablePath.c_str(), xmlPath.c_str());
        return same ? 0 : 1;
    }
    std::ofstream out(tablePath, std::ios::binary);
    out << table;
    out.close();
    if (!out) {
        std::fprintf(stderr, "gl_functions: cannot write %s\n", tablePath.c_str());
        return 1;
    }
    return 0;
}
