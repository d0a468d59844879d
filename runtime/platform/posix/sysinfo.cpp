// System information on Linux: local time from the C library, the machine id of systemd/D-Bus,
// battery charge from the kernel's power-supply class.
#include "platform/sysinfo.h"

#include <dirent.h>
#include <sys/statvfs.h>

#include <ctime>
#include <fstream>
#include <string>

namespace kestrel::platform {

namespace {

// The first line of a small file, without its line end; empty when unreadable.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return std::string();
    if (line.size() > 256) line.resize(256);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    return line;
}

// A whole non-negative decimal number of at most 18 digits.
bool ParseCount(const std::string& text, long long* value) {
    if (text.empty() || text.size() > 18) return false;
    long long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *value = v;
    return true;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Charge of one supply in percent, or -1 when it is no system battery or tells no charge.
int SupplyPercent(const std::string& dir) {
    if (FirstLine(dir + "/type") != "Battery") return -1;
    if (FirstLine(dir + "/scope") == "Device") return -1;  // a mouse or headset battery
    if (FirstLine(dir + "/present") == "0") return -1;
    long long now = 0, full = 0;
    if (ParseCount(FirstLine(dir + "/capacity"), &now)) return now > 100 ? 100 : int(now);
    for (const char* kind : {"energy", "charge"}) {
        std::string prefix = dir + "/" + kind;
        if (ParseCount(FirstLine(prefix + "_now"), &now) &&
            ParseCount(FirstLine(prefix + "_full"), &full) && full > 0)
            return now >= full ? 100 : int(static_cast<double>(now) * 100 / full);  // now * 100 may not fit
    }
    return -1;
}

bool RootFileSystemId(uint32_t* serial) {
    struct statvfs info {};
    if (statvfs("/", &info) != 0) return false;
    unsigned long long id = info.f_fsid;
    uint32_t folded = static_cast<uint32_t>(id) ^ static_cast<uint32_t>(id >> 32);
    if (folded == 0) return false;
    *serial = folded;
    return true;
}

}  // namespace

bool LocalCalendarTime(CalendarTime* out) {
    *out = CalendarTime();
    time_t now = time(nullptr);
    struct tm local {};
    if (now == static_cast<time_t>(-1) || !localtime_r(&now, &local)) return false;
    out->year = local.tm_year + 1900;
    out->month = local.tm_mon + 1;
    out->day = local.tm_mday;
    out->hour = local.tm_hour;
    out->minute = local.tm_min;
    out->second = local.tm_sec;
    return true;
}

bool MachineSerialFromIdFile(const char* path, uint32_t* serial) {
    std::string id = FirstLine(path);
    if (id.size() != 32) return false;
    uint32_t folded = 0, word = 0;
    for (size_t i = 0; i < id.size(); ++i) {
        int digit = HexDigit(id[i]);
        if (digit < 0) return false;
        word = (word << 4) | static_cast<uint32_t>(digit);
        if (i % 8 == 7) {
            folded ^= word;
            word = 0;
        }
    }
    *serial = folded;
    return true;
}

bool MachineSerial(uint32_t* serial) {
    return MachineSerialFromIdFile("/etc/machine-id", serial) ||
           MachineSerialFromIdFile("/var/lib/dbus/machine-id", serial) || RootFileSystemId(serial);
}

int BatteryPercentIn(const char* powerSupplyDir) {
    DIR* dir = opendir(powerSupplyDir);
    if (!dir) return 255;
    int count = 0, sum = 0;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        int percent = SupplyPercent(std::string(powerSupplyDir) + "/" + entry->d_name);
        if (percent < 0) continue;
        sum += percent;
        ++count;
    }
    closedir(dir);
    return count == 0 ? 255 : (sum + count / 2) / count;
}

int BatteryPercent() { return BatteryPercentIn("/sys/class/power_supply"); }

}  // namespace kestrel::platform
