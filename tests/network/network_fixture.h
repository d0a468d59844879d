// Shared by the network tests: this process's network started and released around each test,
// the events it reads, and net_peer programs as the other games.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kestrel.h"
#include "network/network_c.h"
#include "network/wire_c.h"
#include "support/process.h"

namespace kestrel::test {

constexpr double kReliable = 1;
constexpr double kUnreliable = 0;
// Caps on waits for what must happen; reaching one is a failure, never a pass.
constexpr double kEventCapSeconds = 20;
constexpr double kTimeOutCapSeconds = 40;   // a silent peer leaves after ENet's time-out

struct Event {
    int kind = 0;
    int peer = 0;
    std::string text;
    double number = 0;
};

inline ValueString Bytes(const std::string& bytes) {
    return ValueString::Join(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0);
}

inline std::string Bytes(const ValueString& text) { return std::string(text.Buffer(), text.Length()); }

// The next event; kind 0 when none came within the cap.
inline Event NextEvent(double capSeconds = kEventCapSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(capSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        double kind = ReceiveNet();
        if (kind != 0)
            return Event{static_cast<int>(kind), static_cast<int>(NetEventPeer()), Bytes(NetEventText()), NetEventNumber()};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return Event{};
}

template <typename Condition>
bool WaitUntil(Condition condition, double capSeconds = kEventCapSeconds) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(capSeconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A net_peer program with its output in a file of its own.
class Peer {
public:
    explicit Peer(const std::vector<std::string>& arguments, const std::vector<std::string>& prefix = {}) {
        std::vector<std::string> argv = prefix;
        argv.push_back(NET_PEER_PATH);
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        process = std::make_unique<ChildProcess>(argv, std::vector<std::string>{}, folder.File("out.txt"));
    }
    bool Says(const std::string& text, double capSeconds = kEventCapSeconds) {
        return process->WaitForOutput(text, capSeconds);
    }
    std::string Output() const { return process->Output(); }
    int WaitExit(double capSeconds = kEventCapSeconds) { return process->WaitExit(capSeconds); }
    ChildProcess& Process() { return *process; }

private:
    TempDir folder;
    std::unique_ptr<ChildProcess> process;
};

class NetworkTest : public ::testing::Test {
protected:
    void SetUp() override { StartNetwork(); }
    void TearDown() override { ReleaseNetwork(); }

    // Hosts on a free port of the loopback's machine; the port, or 0.
    int Host(double maxPeers, const char* identity = "net test") {
        SetGameIdentity(identity);
        return HostGame(0, maxPeers) == 1 ? static_cast<int>(HostPort()) : 0;
    }
    std::unique_ptr<Peer> JoinPeer(int port, const char* identity = "net test") {
        return std::make_unique<Peer>(std::vector<std::string>{"join", "127.0.0.1", std::to_string(port), identity});
    }
};

}  // namespace kestrel::test
