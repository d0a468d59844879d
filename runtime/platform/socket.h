// Platform TCP client connections: a host looked up by name or address (IPv4 and IPv6),
// connected, written and read. Every wait is bounded by the caller's time-out, and a caller's
// tick runs between short waits so that it can keep its window alive meanwhile.
#pragma once

#include <cstddef>

namespace kestrel::platform {

using WaitTick = void (*)();      // called every few milliseconds while a call waits; may be null

constexpr int kNoSocket = -1;
constexpr long kReceiveClosed = 0;    // the peer ended the connection in order
constexpr long kReceiveFailed = -1;   // an error, a reset, or nothing arrived in time

// Connects to host (a name, an IPv4 address, or an IPv6 address with or without brackets) at
// port 1..65535, trying each address in turn within timeoutMs. A socket, or kNoSocket.
int TcpConnect(const char* host, int port, double timeoutMs, WaitTick tick);
// Sends every byte; false on an error or when the peer takes nothing for timeoutMs.
bool TcpSendAll(int socket, const char* data, size_t size, double timeoutMs, WaitTick tick);
// Waits up to timeoutMs for bytes: how many arrived (> 0), kReceiveClosed or kReceiveFailed.
long TcpReceive(int socket, char* buffer, size_t size, double timeoutMs, WaitTick tick);
void TcpClose(int socket);

}  // namespace kestrel::platform
