// Tests of the choice of the network adapter whose address is published, and of the host's list.
#include "network/network_adapter.h"

#include "testing/case_check.h"

#include <UnitTest++/UnitTestPP.h>

#include <arpa/inet.h>

#include <vector>

SUITE(NetworkAdapter)
{
    TEST(NiceAdapterSkipsUnsetLoopbackAndVirtualMachineAdapters)
    {
        dvrNetworkAdapter const unset{"a", "0.0.0.0", "unset"};
        dvrNetworkAdapter const loopback{"lo", "127.0.0.1", "lo"};
        dvrNetworkAdapter const vbox{"v", "192.168.56.1", "VirtualBox Host-Only"};
        dvrNetworkAdapter const vmware{"w", "192.168.80.1", "VMware Network Adapter"};
        dvrNetworkAdapter const lan{"eth0", "192.168.1.20", "eth0"};
        dvrNetworkAdapter const wifi{"wlan0", "10.0.0.5", "wlan0"};
        struct Case {
            char const* name;
            std::vector<dvrNetworkAdapter> adapters;
            char const* chosen;
        };
        Case const cases[] = {
            {"no adapters", {}, ""},
            {"the first real one", {unset, loopback, vbox, vmware, lan, wifi}, "192.168.1.20"},
            {"only unfit ones give the first", {loopback, unset, vmware}, "127.0.0.1"},
            {"a single real one", {wifi}, "10.0.0.5"},
        };
        for (Case const& c : cases)
            CHECK_CASE_EQUAL(c.name, std::string(c.chosen), getNiceNetworkAdapter(c.adapters).address);
    }

    TEST(HostAdaptersHaveNamesAndDottedAddresses)
    {
        // The list comes from the machine running the test, so only its form can be checked; with
        // no adapters the loop checks nothing and the test passes.
        for (dvrNetworkAdapter const& adapter : getNetworkAdapters()) {
            in_addr parsed{};
            CHECK_CASE(adapter.name, !adapter.name.empty());
            // inet_pton returns 1 only for a valid dotted IPv4 address and 0 for other text.
            CHECK_CASE(adapter.name, ::inet_pton(AF_INET, adapter.address.c_str(), &parsed) == 1);
        }
    }
}
