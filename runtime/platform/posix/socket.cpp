// TCP client sockets on POSIX: getaddrinfo for IPv4 and IPv6, non-blocking sockets, and poll
// in short slices so that the caller's tick runs while a call waits.
#include "platform/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/clock.h"

namespace kestrel::platform {

namespace {

// Bounds each poll, so the tick runs about every 20 ms while a call waits.
constexpr double kWaitSliceMs = 20;
constexpr int kLowestPort = 1;
constexpr int kHighestPort = 65535;

// "[::1]" as URLs write it is the address "::1".
std::string BareHost(const char* host) {
    std::string bare = host ? host : "";
    // Only a host wrapped in both brackets is unwrapped; "[::1" stays as it is.
    if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
    return bare;
}

enum class Readiness { Ready, TimedOut, Failed };

// Waits until the socket is ready for `events` or the deadline passes, ticking between slices.
Readiness WaitFor(int socket, short events, double deadline, WaitTick tick) {
    for (;;) {
        double left = deadline - MonotonicMs();
        if (left <= 0) return Readiness::TimedOut;
        pollfd entry{socket, events, 0};
        // The slice is truncated and 1 added, so 0.4 ms left polls 1 ms instead of returning at
        // once; slices reach at most 21 ms.
        int ready = poll(&entry, 1, static_cast<int>(std::min(left, kWaitSliceMs)) + 1);
        if (ready > 0) return Readiness::Ready;
        // An interrupted poll counts as an empty slice: the tick runs and the time left is
        // measured again.
        if (ready < 0 && errno != EINTR) return Readiness::Failed;
        if (tick) tick();
    }
}

// A connect that does not finish at once is waited for until writable, then SO_ERROR tells whether
// it succeeded. On any failure the socket is closed.
int ConnectOne(const addrinfo& address, double deadline, WaitTick tick) {
    int socket = ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                          address.ai_protocol);
    if (socket < 0) return kNoSocket;
    if (connect(socket, address.ai_addr, address.ai_addrlen) == 0) return socket;
    if (errno == EINPROGRESS && WaitFor(socket, POLLOUT, deadline, tick) == Readiness::Ready) {
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return socket;
    }
    close(socket);
    return kNoSocket;
}

}  // namespace

int TcpConnect(const char* host, int port, double timeoutMs, WaitTick tick) {
    std::string name = BareHost(host);
    // Port 0 and anything above 65535 are refused before lookup.
    if (name.empty() || port < kLowestPort || port > kHighestPort) return kNoSocket;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    if (getaddrinfo(name.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0) return kNoSocket;
    // The deadline starts after getaddrinfo, so the time of the name lookup is not counted.
    double deadline = MonotonicMs() + timeoutMs;
    int socket = kNoSocket;
    // Addresses are tried in order under one shared deadline, so a slow first address can use it
    // all.
    for (addrinfo* a = addresses; a && socket == kNoSocket && MonotonicMs() < deadline; a = a->ai_next)
        socket = ConnectOne(*a, deadline, tick);
    freeaddrinfo(addresses);
    return socket;
}

bool TcpSendAll(int socket, const char* data, size_t size, double timeoutMs, WaitTick tick) {
    while (size > 0) {
        // Each wait gets the whole timeout anew, so a steady trickle can make a send take longer
        // than timeoutMs.
        if (WaitFor(socket, POLLOUT, MonotonicMs() + timeoutMs, tick) != Readiness::Ready) return false;
        // With MSG_NOSIGNAL a closed peer gives an error here instead of SIGPIPE.
        ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

long TcpReceive(int socket, char* buffer, size_t size, double timeoutMs, WaitTick tick) {
    // A zero-sized read would return 0, which means closed, so it is refused.
    if (size == 0) return kReceiveFailed;
    // One deadline covers the whole call; it returns as soon as any bytes arrive.
    double deadline = MonotonicMs() + timeoutMs;
    for (;;) {
        if (WaitFor(socket, POLLIN, deadline, tick) != Readiness::Ready) return kReceiveFailed;
        ssize_t received = recv(socket, buffer, size, 0);
        if (received > 0) return static_cast<long>(received);
        if (received == 0) return kReceiveClosed;
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return kReceiveFailed;
    }
}

void TcpClose(int socket) {
    if (socket >= 0) close(socket);
}

}  // namespace kestrel::platform
