// CameraSearchTask: one search for IP cameras on the local network, run by the task scheduler.
#pragma once

#include "camerasearch/camera_searcher.h"
#include "runtime/observer.h"
#include "runtime/task.h"

#include <vector>

// Runs its searchers one after the other on one result list (UPnP first, then WS-Discovery, which
// merges into what UPnP found) and passes their progress notifications on to its own observers.
// results is written only by the worker during execute; observers read it after the finished
// notification. abort may come from any thread.
class CameraSearchTask : public dvr::Task, public dvr::Abortable, public dvrObserver {
public:
    enum Protocols { Onvif = 1, Upnp = 2 };

    // protocols: bit 2 the UPnP searcher, bit 1 the WS-Discovery searcher; other bits are ignored.
    // interfaceAddress: the local address to send from, empty for the default.
    CameraSearchTask(int protocols, dvr::UString const& interfaceAddress);
    // For tests: the searchers given, in order.
    CameraSearchTask(std::vector<dvrCameraSearcher*> searchers, dvr::UString const& interfaceAddress);
    ~CameraSearchTask() override;

    void execute() override;
    void abort() override;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    std::vector<dvrCameraSearchResult> results;

private:
    void cleanSearchers();

    std::vector<dvrCameraSearcher*> m_searchers;
    dvr::UString const m_interfaceAddress;
};
