// LanSearchSources: where the search windows take the host's network interfaces and their camera
// searches from: the host itself, or a test's stand-ins.
#pragma once

#include <vector>

class CameraSearchTask;
struct dvrNetworkAdapter;

namespace dvr {
class UString;
} // namespace dvr

// The camera search window and the network connections window are given one when they are built and
// keep it by reference: it must outlive them. The host's sources live as long as the process; a test
// derives its own to offer chosen interfaces and searchers that never reach a network. Any thread;
// they hold no state.
class LanSearchSources {
public:
    virtual ~LanSearchSources() = default;

    // The host's interfaces that have an IPv4 address, in the order the system lists them
    // (getNetworkAdapters); empty when they cannot be read.
    virtual std::vector<dvrNetworkAdapter> networkAdapters() const;
    // A new camera search through the protocols (CameraSearchTask::Protocols bits) from the local
    // interface address (empty for the default), owned by the caller until a scheduler takes it.
    virtual CameraSearchTask* cameraSearch(int protocols, dvr::UString const& interfaceAddress) const;

    // The host's own interfaces and searchers.
    static LanSearchSources const& host();
};
