// Web download: DownloadFile fetches one document with an HTTP/1.0 GET over our own small
// client and saves its body. The saved file is replaced only by a whole, successful answer.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/paths_c.h"
#include "base/save_failure_c.h"
#include "platform/atomic_file.h"
#include "platform/socket.h"
#include "system/http_response_c.h"
#include "system/services.h"
#include "system/services_c.h"

namespace kestrel {

namespace {

constexpr size_t kReceiveBlockBytes = 65536;
constexpr int64_t kPortMask = 0xFFFF;
constexpr double kLargestPortArgument = 9.0e18;  // within int64_t
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

// The file being written; the program may end while events are pumped mid-transfer, and its
// temporary file goes with it.
platform::AtomicFileWriter* unfinishedFile = nullptr;

void DiscardUnfinishedFile() {
    if (unfinishedFile) unfinishedFile->Discard();
}

class UnfinishedFileGuard {
public:
    explicit UnfinishedFileGuard(platform::AtomicFileWriter& file) {
        static const bool registered = std::atexit(DiscardUnfinishedFile) == 0;
        (void)registered;
        unfinishedFile = &file;
    }
    ~UnfinishedFileGuard() { unfinishedFile = nullptr; }
    UnfinishedFileGuard(const UnfinishedFileGuard&) = delete;
    UnfinishedFileGuard& operator=(const UnfinishedFileGuard&) = delete;
};

class Connection {
public:
    explicit Connection(int socket) : socket(socket) {}
    ~Connection() { platform::TcpClose(socket); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    const int socket;
};

// The port truncated toward zero and wrapped into 16 bits; NaN and huge values give 0.
int PortNumber(double port) {
    double whole = std::trunc(port);
    if (!(std::fabs(whole) < kLargestPortArgument)) return 0;
    return static_cast<int>(static_cast<int64_t>(whole) & kPortMask);
}

// Host and path go into the request as given: a control byte would split it.
bool FitsInRequest(const char* text) {
    for (; *text; ++text) {
        auto c = static_cast<unsigned char>(*text);
        if (c < kFirstPrintable || c == kDelete) return false;
    }
    return true;
}

std::string RequestFor(const char* host, const char* path) {
    return std::string("GET ") + path + " HTTP/1.0\r\nHost:" + host +
           "\r\nAccept: */*\r\nUser-Agent: Kestrel game\r\n\r\n";
}

// Reads the answer until the server closes; the body goes to file as it arrives.
bool ReceiveBody(int socket, const DownloadLimits& limits, platform::AtomicFileWriter& file) {
    HttpResponseReader reader(limits.maxHeaderBytes);
    std::vector<char> block(kReceiveBlockBytes);
    for (;;) {
        long received = platform::TcpReceive(socket, block.data(), block.size(), limits.idleMs, KeepWindowAlive);
        if (received == platform::kReceiveClosed) return reader.CompleteAtClose();
        if (received < 0) return false;
        size_t size = static_cast<size_t>(received);
        size_t bodyStart = reader.Take(block.data(), size);
        if (reader.Failed()) return false;
        if (bodyStart < size && !file.Write(block.data() + bodyStart, size - bodyStart)) return false;
        KeepWindowAlive();
    }
}

}  // namespace

DownloadLimits& DownloadLimitsInForce() {
    static DownloadLimits limits;
    return limits;
}

// GETs path from host:port and saves the body to localFile. 1 only for a 2xx answer whose
// body arrived whole (as long as its Content-Length says) before the server closed; otherwise
// 0, and an earlier localFile stays as it was.
double DownloadFile(const ValueString& host, const ValueString& path, double port, const ValueString& localFile) {
    if (!FitsInRequest(host.CStr()) || !FitsInRequest(path.CStr())) return 0;
    const DownloadLimits& limits = DownloadLimitsInForce();
    Connection connection(platform::TcpConnect(host.CStr(), PortNumber(port), limits.connectMs, KeepWindowAlive));
    if (connection.socket == platform::kNoSocket) return 0;
    std::string native = NativePath(localFile.CStr());
    platform::AtomicFileWriter file;
    UnfinishedFileGuard guard(file);
    std::string request = RequestFor(host.CStr(), path.CStr());
    bool saved = file.Begin(native) &&
                 platform::TcpSendAll(connection.socket, request.data(), request.size(), limits.idleMs, KeepWindowAlive) &&
                 ReceiveBody(connection.socket, limits, file) && file.Commit();
    // Only the file's own failures are logged; a refused or broken transfer is the answer 0.
    if (!saved && !file.Failure().empty()) LogSaveFailure(native, file.Failure());
    return saved ? 1 : 0;
}

}  // namespace kestrel
