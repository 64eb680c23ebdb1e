// The host's IPv4 interfaces.
#include "network/network_adapter.h"

#include "network/ip_address.h"

#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>

namespace {

dvr::UString numericHost(sockaddr const* address)
{
    char text[NI_MAXHOST] = {};
    if (address == nullptr ||
        ::getnameinfo(address, sizeof(sockaddr_in), text, sizeof(text), nullptr, 0, NI_NUMERICHOST) != 0)
        return dvr::UString();
    return dvr::UString::fromUTF8(text);
}

} // namespace

std::vector<dvrNetworkAdapter> getNetworkAdapters()
{
    std::vector<dvrNetworkAdapter> adapters;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return adapters;
    for (ifaddrs const* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        dvrNetworkAdapter adapter;
        adapter.addr = numericHost(entry->ifa_addr);
        adapter.netmask = numericHost(entry->ifa_netmask);
        adapter.broadcast = getBroadcastAddress(adapter.addr, adapter.netmask);
        adapter.name = dvr::UString::fromLegacy(entry->ifa_name != nullptr ? entry->ifa_name : "");
        adapter.description = adapter.name;
        adapters.push_back(adapter);
    }
    ::freeifaddrs(list);
    return adapters;
}

dvrNetworkAdapter getNiceNetworkAdapter(std::vector<dvrNetworkAdapter> const& adapters)
{
    if (adapters.empty())
        return {};
    for (dvrNetworkAdapter const& adapter : adapters) {
        if (adapter.addr == "0.0.0.0" || adapter.addr == "127.0.0.1")
            continue;
        if (adapter.description.find(dvr::UString("VirtualBox")) != dvr::UString::npos ||
            adapter.description.find(dvr::UString("VMware")) != dvr::UString::npos)
            continue;
        return adapter;
    }
    return adapters.front();
}
