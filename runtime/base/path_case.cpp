// Matching path parts without regard to ASCII case, with the folder listings it reads kept
// while each folder stays unchanged.
#include "base/path_case_c.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <vector>

#include "platform/code_page.h"

namespace kestrel {

namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxListings = 256;
// A folder changed this recently may change again within the same tick of its clock without
// its time moving, so its listing is read again next time rather than trusted.
constexpr auto kSettleTime = std::chrono::seconds(2);

struct Listing {
    fs::file_time_type modified;
    bool settled = false;
    std::vector<std::string> names;  // sorted byte-wise
};

std::mutex listingsLock;
std::map<std::string, Listing> listings;  // by absolute folder path

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool Exists(const std::string& path) {
    std::error_code error;
    fs::file_status status = fs::symlink_status(path, error);
    return !error && fs::exists(status);
}

void ReadListing(const fs::path& folder, Listing& listing) {
    listing.names.clear();
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        listing.names.push_back(it->path().filename().string());
    std::sort(listing.names.begin(), listing.names.end());
}

// The names in a folder, read again when the folder changed since they were read.
const std::vector<std::string>* NamesIn(const std::string& folder) {
    std::error_code error;
    fs::path absolute = fs::absolute(folder, error);
    if (error) return nullptr;
    fs::file_time_type modified = fs::last_write_time(absolute, error);
    if (error) return nullptr;
    if (listings.size() >= kMaxListings && !listings.count(absolute.string())) listings.clear();
    Listing& listing = listings[absolute.string()];
    if (listing.settled && listing.modified == modified) return &listing.names;
    ReadListing(absolute, listing);
    listing.modified = modified;
    listing.settled = fs::file_time_type::clock::now() - modified > kSettleTime;
    return &listing.names;
}

// The folder's name that differs from `part` only in ASCII case; empty when there is none.
std::string CaseMatchIn(const std::string& folder, const std::string& part) {
    const std::vector<std::string>* names = NamesIn(folder.empty() ? "." : folder);
    if (!names) return std::string();
    for (const std::string& name : *names)
        if (SameIgnoringAsciiCase(name, part)) return name;
    return std::string();
}

bool KeptAsWritten(const std::string& part) { return part.empty() || part == "." || part == ".."; }

// The folder's name for a part missing as written: its UTF-8 spelling, else a name differing
// only in ASCII case from the part as written or from its UTF-8 spelling; empty when none.
std::string FoundInFolder(const std::string& folder, const std::string& part) {
    std::string utf8 = platform::Utf8FromCp1252Bytes(part);
    bool differs = utf8 != part;
    if (differs && Exists(folder + utf8)) return utf8;
    std::string match = CaseMatchIn(folder, part);
    if (match.empty() && differs) match = CaseMatchIn(folder, utf8);
    return match;
}

}  // namespace

std::string SpeltAsOnDisk(const std::string& path) {
    if (path.empty() || Exists(path)) return path;
    std::lock_guard<std::mutex> hold(listingsLock);
    std::string spelt;
    size_t start = 0;
    for (;;) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (!KeptAsWritten(part) && !Exists(spelt + part)) {
            std::string match = FoundInFolder(spelt, part);
            if (match.empty()) return spelt + platform::Utf8FromCp1252Bytes(path.substr(start));
            part = match;
        }
        spelt += part;
        if (slash == std::string::npos) return spelt;
        spelt += '/';
        start = slash + 1;
    }
}

}  // namespace kestrel
