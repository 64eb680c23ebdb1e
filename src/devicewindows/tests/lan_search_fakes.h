// Searches of the search windows' tests that never reach a network: chosen interfaces, camera
// searchers and a recorder search whose answers the test gives and whose end it opens, and a gate
// that holds each search until the test opens it.
#pragma once

#include "camerasearch/camera_search_task.h"
#include "camerasearch/camera_searcher.h"
#include "devicewindows/lan_search_sources.h"
#include "network/network_adapter.h"
#include "network/server_search.h"
#include "objects/object.h"
#include "runtime/service.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace lan_search_fakes {

// Holds the searches until open; counts the searches that began and the searchers that have gone.
// Shared with the scheduler's workers, which may still hold a search when a test ends.
struct Gate {
    // Blocks until the gate is open or the abort checker answers true; polls, so that the scheduler's
    // stop, which aborts running tasks, never waits for the test.
    void pass(dvrAbortChecker& abort)
    {
        std::unique_lock lock(mutex);
        ++began;
        changed.notify_all();
        while (!opened && !abort.checkForAbort())
            changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    void open(bool open = true)
    {
        std::lock_guard const lock(mutex);
        opened = open;
        changed.notify_all();
    }
    int beganCount()
    {
        std::lock_guard const lock(mutex);
        return began;
    }
    int goneCount()
    {
        std::lock_guard const lock(mutex);
        return gone;
    }
    void leave()
    {
        std::lock_guard const lock(mutex);
        ++gone;
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool opened = false;
    int began = 0;
    int gone = 0;
};

// A camera searcher that waits at the gate and then finds the given cameras.
class GatedCameraSearcher : public dvrCameraSearcher {
public:
    GatedCameraSearcher(std::shared_ptr<Gate> gate, std::vector<dvrCameraSearchResult> found)
        : dvrCameraSearcher(dvr::US("gated")), m_gate(std::move(gate)), m_found(std::move(found))
    {
    }
    ~GatedCameraSearcher() override { m_gate->leave(); }

    int findCameras(std::vector<dvrCameraSearchResult>& results, dvr::UString const&) override
    {
        m_gate->pass(*this);
        results.insert(results.end(), m_found.begin(), m_found.end());
        return static_cast<int>(results.size());
    }

private:
    std::shared_ptr<Gate> const m_gate;
    std::vector<dvrCameraSearchResult> const m_found;
};

inline dvrNetworkAdapter adapter(char const* name, char const* address, char const* netmask, char const* broadcast)
{
    dvr::UString const interfaceName = dvr::UString::fromUTF8(name);
    return {interfaceName, dvr::UString::fromUTF8(address), interfaceName, dvr::UString::fromUTF8(netmask),
            dvr::UString::fromUTF8(broadcast)};
}

// The interfaces "lo" (127.0.0.1/8) and "eth0" (192.0.2.20/24) unless a test lists others; each
// camera search it makes passes the gate and finds `cameras`. It notes the protocols and the address
// of every search asked for. Page thread only, apart from what the gate guards.
class Sources : public LanSearchSources {
public:
    std::vector<dvrNetworkAdapter> networkAdapters() const override { return adapters; }
    CameraSearchTask* cameraSearch(int protocols, dvr::UString const& interfaceAddress) const override
    {
        asked.push_back(std::to_string(protocols) + " " + interfaceAddress.getUTF8());
        return new CameraSearchTask({new GatedCameraSearcher(gate, cameras)}, interfaceAddress);
    }

    std::vector<dvrNetworkAdapter> adapters{adapter("lo", "127.0.0.1", "255.0.0.0", "127.255.255.255"),
                                            adapter("eth0", "192.0.2.20", "255.255.255.0", "192.0.2.255")};
    std::vector<dvrCameraSearchResult> cameras;
    std::shared_ptr<Gate> const gate = std::make_shared<Gate>();
    mutable std::vector<std::string> asked;
};

// The recorder search of the core, installed while it lives: each search notes its broadcast address,
// passes the gate and finds `answers`; `configured` is the core's device list as the search sees it.
// Installed over the core's own, so the core's scheduler is stopped before it goes: no search may be
// inside it then, or reach the core's search afterwards.
class ServerSearch final : public dvr::ServerSearch {
public:
    void search(FoundList* found, dvrAbortChecker* abortChecker, std::string const& broadcastAddress) override
    {
        {
            std::lock_guard const lock(m_lock);
            addresses.push_back(broadcastAddress);
        }
        gate->pass(*abortChecker);
        std::lock_guard const lock(m_lock);
        found->insert(found->end(), answers.begin(), answers.end());
    }
    FoundList configuredDevices() override
    {
        std::lock_guard const lock(m_lock);
        return configured;
    }
    std::vector<std::string> searchedAddresses()
    {
        std::lock_guard const lock(m_lock);
        return addresses;
    }
    void setAnswers(FoundList found, FoundList links = {})
    {
        std::lock_guard const lock(m_lock);
        answers = std::move(found);
        configured = std::move(links);
    }

    std::shared_ptr<Gate> const gate = std::make_shared<Gate>();

private:
    std::mutex m_lock;
    FoundList answers;
    FoundList configured;
    std::vector<std::string> addresses;
    dvr::ScopedService<dvr::ServerSearch> const m_installed{this};
};

} // namespace lan_search_fakes
