// What the camera searchers share: the record of a found camera, the progress notification, the
// searcher base with its abort flag, merging by address, the driver type and brand rules, the
// multicasting base and the deadline abort checker.
#pragma once

#include "network/ip_address.h"
#include "network/lan_multicaster.h"
#include "runtime/notifier.h"
#include "runtime/task.h"
#include "text/ustring.h"
#include "tools/abort_checker.h"
#include "tools/time.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

// One camera found on the local network. Copyable; every field empty by default.
struct dvrCameraSearchResult {
    dvr::UString address;      // IP address text of the answering sender
    dvr::UString manufacturer; // as reported, or as the brand rule sets it
    dvr::UString model;
    dvr::UString serial;       // the UPnP search only
    dvr::UString url;          // the device description URL, or the discovery service address
    dvr::UString protocol;     // "UPnP" or "ONVIF"
    dvr::UString cameraType;   // the camera driver's type key
};

// The data of DVR_NOTIFY_CAMERA_SEARCH: kind 0 camera found ("maker, address"), 1 search started
// (the protocol name). Lives only while the notification is delivered.
class dvrCameraSearchNotify : public dvrNotifyData {
public:
    enum Kind : std::int32_t { CameraFound = 0, SearchStarted = 1 };
    dvrCameraSearchNotify(dvr::UString text, std::int32_t kind) : text(std::move(text)), kind(kind) {}
    dvr::UString text;
    std::int32_t kind;
};

// One kind of LAN search. findCameras runs on one thread (a task worker); abort may come from any
// thread and stays for the searcher's lifetime. Searches poll checkForAbort at every step and pass the
// searcher as the abort checker of their network calls.
class dvrCameraSearcher : public dvr::Abortable, public dvrAbortChecker, public dvrNotifier {
public:
    ~dvrCameraSearcher() override = default;

    void abort() override { m_aborted.store(true); }
    // Runs one search that adds to results; the number of records in results afterwards.
    virtual int findCameras(std::vector<dvrCameraSearchResult>& results, dvr::UString const& interfaceAddress) = 0;
    bool checkForAbort() override { return m_aborted.load(); }

    dvr::UString const& getName() const { return m_name; }

    // Whether a record of list has the address ip (exact text); the first such record's address,
    // manufacturer and model are copied into known when it is given.
    static bool containsIp(std::vector<dvrCameraSearchResult> const& list, std::string const& ip,
                           dvrCameraSearchResult* known);
    // Appends found, or merges it into the first record of its address: an empty manufacturer (and
    // then a different type) and an empty model are filled; nothing else changes.
    static void addToList(std::vector<dvrCameraSearchResult>& list, dvrCameraSearchResult const& found);
    // The camera driver's type key for what the camera reported.
    static dvr::UString getCameraType(dvrCameraSearchResult const& result);

protected:
    explicit dvrCameraSearcher(dvr::UString name) : m_name(std::move(name)) {}

    void notifySearchStarted(dvr::UString const& name);
    void notifyCameraFound(dvr::UString const& manufacturer, dvr::UString const& address);

private:
    std::atomic<bool> m_aborted{false};
    dvr::UString const m_name;
};

// The brand rule: models "VX-..." (also "UPNP VX-...") are ours, "VEL-..." our partner's; the maker
// a camera reported is overwritten. Applied after the type is chosen.
void useBrandHack(dvrCameraSearchResult& result);

// A searcher that sends one multicast request and reads the answers of a window.
class dvrCameraSearcher_multicaster : public dvrCameraSearcher {
public:
    ~dvrCameraSearcher_multicaster() override;

protected:
    using dvrCameraSearcher::dvrCameraSearcher;

    // A new multicaster for the group, the message and the local interface, replacing an earlier one.
    void initMulticaster(dvrIPAddress const& group, std::string const& message, dvr::UString const& interfaceAddress);
    // The 1000 ms answer window: per sender address text, all it answered. Nothing without a
    // multicaster.
    void doMulticast(std::map<std::string, std::string>& answers);

    // Where the multicaster comes from; tests put a scripted one in its place.
    virtual dvrLanMulticaster* createMulticaster(dvrIPAddress const& group, std::string const& message,
                                                 dvr::UString const& interfaceAddress);

private:
    std::unique_ptr<dvrLanMulticaster> m_multicaster;
};

// True once its deadline has passed, or at once after abort. The owner sets the deadline before
// handing it to a network call; one thread asks, abort may come from another.
class TimerAborter : public dvrAbortChecker {
public:
    ~TimerAborter() override = default;
    bool checkForAbort() override;
    void abort();

    void setDeadline(dvrTime const& deadline) { m_deadlineMs.store(deadline.toMilliSeconds()); }

private:
    std::atomic<std::int64_t> m_deadlineMs{0};
};
