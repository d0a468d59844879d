// Network namespaces a test makes for itself, so that what it sends (broadcasts included) stays
// off the machine's real interfaces. Making them needs root and `ip netns`.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/process.h"

namespace kestrel::test {

// Namespaces named after this process, removed (with their veth ends and name server files)
// when the object goes.
class Namespaces {
public:
    explicit Namespaces(int count) {
        for (int i = 0; i < count; ++i) {
            std::string name = "kst" + std::to_string(getpid()) + "n" + std::to_string(i);
            if (!Run("ip netns add " + name)) return;
            names.push_back(name);
            if (!Run("ip -n " + name + " link set lo up")) return;
        }
        ready = true;
    }
    ~Namespaces() {
        for (const std::string& name : names) {
            Run("ip netns del " + name);
            std::filesystem::remove_all("/etc/netns/" + name);
        }
    }
    // A veth pair between namespaces 0 and 1, addressed 10.213.0.1 and .2, with the limited
    // broadcast routed over it.
    bool Link() {
        const std::string& a = names[0];
        const std::string& b = names[1];
        return Run("ip link add kva netns " + a + " type veth peer name kvb netns " + b) &&
               Run("ip -n " + a + " addr add 10.213.0.1/24 broadcast + dev kva") &&
               Run("ip -n " + b + " addr add 10.213.0.2/24 broadcast + dev kvb") &&
               Run("ip -n " + a + " link set kva up") && Run("ip -n " + b + " link set kvb up") &&
               Run("ip -n " + a + " route add 255.255.255.255/32 dev kva") &&
               Run("ip -n " + b + " route add 255.255.255.255/32 dev kvb");
    }
    // The namespace's name server is 127.0.0.1 (seen by programs that `ip netns exec` starts).
    bool LocalNameServer(int index) {
        std::error_code error;
        std::filesystem::create_directories("/etc/netns/" + names[index], error);
        if (error) return false;
        WriteFile("/etc/netns/" + names[index] + "/resolv.conf", "nameserver 127.0.0.1\noptions attempts:1\n");
        return true;
    }
    std::vector<std::string> In(int index) const { return {"/usr/sbin/ip", "netns", "exec", names[index]}; }
    bool ready = false;

private:
    static bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
    std::vector<std::string> names;
};

}  // namespace kestrel::test
