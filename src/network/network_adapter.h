// dvrNetworkAdapter: the host's network adapters and the one whose address others should use.
#pragma once

#include <string>
#include <vector>

// One IPv4 address of a network interface of the host. A plain value.
struct dvrNetworkAdapter {
    std::string name;        // the interface name ("eth0")
    std::string address;     // dotted IPv4 text ("192.168.1.20")
    std::string description; // what the system says about the interface; here its name
};

// The IPv4 addresses of the host's interfaces that are up, in the order the system lists them; empty
// when they cannot be read. Any thread.
std::vector<dvrNetworkAdapter> getNetworkAdapters();

// The adapter to publish in addresses for others: the first whose address is neither "0.0.0.0" nor
// "127.0.0.1" and whose description names no virtual machine's adapter ("VirtualBox", "VMware");
// the first adapter when none qualifies; an empty adapter for an empty list.
dvrNetworkAdapter getNiceNetworkAdapter(std::vector<dvrNetworkAdapter> const& adapters);
