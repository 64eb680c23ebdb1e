// The host's network adapters, read from the system's interface list.
#include "network/network_adapter.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

std::vector<dvrNetworkAdapter> getNetworkAdapters()
{
    std::vector<dvrNetworkAdapter> adapters;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return adapters;
    for (ifaddrs const* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET || (entry->ifa_flags & IFF_UP) == 0)
            continue;
        sockaddr_in address{};
        std::memcpy(&address, entry->ifa_addr, sizeof(address));
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text) == nullptr)
            continue;
        std::string const name = entry->ifa_name != nullptr ? entry->ifa_name : "";
        adapters.push_back({name, text, name});
    }
    ::freeifaddrs(list);
    return adapters;
}

dvrNetworkAdapter getNiceNetworkAdapter(std::vector<dvrNetworkAdapter> const& adapters)
{
    for (dvrNetworkAdapter const& adapter : adapters) {
        if (adapter.address == "0.0.0.0" || adapter.address == "127.0.0.1")
            continue;
        if (adapter.description.find("VirtualBox") != std::string::npos ||
            adapter.description.find("VMware") != std::string::npos)
            continue;
        return adapter;
    }
    return adapters.empty() ? dvrNetworkAdapter() : adapters.front();
}
