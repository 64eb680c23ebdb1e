// dvrNetworkAdapter: one IPv4 address of a network interface of this host, the list of them, and
// the choice of the one to show.
#pragma once

#include "text/ustring.h"

#include <vector>

struct dvrNetworkAdapter {
    dvr::UString name;        // interface name
    dvr::UString addr;        // numeric IPv4 address
    dvr::UString description; // the interface name again: shown to users, searched for virtual adapters
    dvr::UString netmask;     // numeric
    dvr::UString broadcast;   // numeric directed broadcast address
};

// One entry per IPv4 address of every interface, loopback included; empty when the list cannot be
// read.
std::vector<dvrNetworkAdapter> getNetworkAdapters();

// The first adapter with a real address (neither 0.0.0.0 nor 127.0.0.1) that is no virtual machine's
// adapter; else the first of the list; a default adapter for an empty list.
dvrNetworkAdapter getNiceNetworkAdapter(std::vector<dvrNetworkAdapter> const& adapters);
