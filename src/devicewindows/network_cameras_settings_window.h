// NetworkCamerasSettingsWindow: the page that searches the local network for IP cameras, lists the
// cameras found with their maker, model, address and suggested driver, and adds the ones the operator
// submits as new cameras.
#pragma once

#include "text/ustring.h"
#include "window/window.h"

#include <mutex>
#include <set>
#include <vector>

class CameraSearchTask;
class LanSearchSources;
class WindowButton;
class WindowGrid;
struct dvrCameraSearchResult;

// Made by the settings page's camera submenu on the page's thread and owned by the page that opens it;
// id "networkcamerassettings". States no right: adding asks "c_camsetup" when a submission arrives.
//
// A search starts when the window is built, on Refresh and on a change of interface. It runs as a
// CameraSearchTask on the core's task scheduler, which owns and deletes it; a search still running when
// the window goes runs to its end unobserved. While one runs (searching) the grid is empty and busy and
// Refresh is disabled; a second search is never started meanwhile.
//
// Only what the window offered is taken from the browser: an interface it listed, and of a submitted
// row a numeric IP address and a driver index within the listed drivers.
//
// Threads: built and handled on the page's thread. receiveNotify runs on the scheduler's worker that
// ended the search; it copies the results under the window's lock and posts the grid update to the
// page's thread. The lock guards the running search and the results; no other lock is taken inside it.
class NetworkCamerasSettingsWindow : public Window {
public:
    // Searches through the host's interfaces and searchers.
    NetworkCamerasSettingsWindow();
    // Searches through the given sources, which must outlive the window.
    explicit NetworkCamerasSettingsWindow(LanSearchSources const& sources);
    ~NetworkCamerasSettingsWindow() override;

    // Starts a search (UPnP and WS-Discovery) from the chosen interface unless one is running. A
    // search the scheduler refuses is deleted: the grid stays empty and nothing is shown.
    void refreshSearch();
    // Sets the grid's rows from the results of the last search: maker, model, address and the index
    // of the suggested driver among the listed drivers (no index when the driver is not listed); a
    // camera whose address is the "host" of a configured camera is a disabled row.
    void updateFoundCameras();

    void onRefreshClicked(wxEvent& event);
    // An interface the window listed becomes the one of the next search, which starts at once unless
    // one is running; any other value is ignored.
    void onNetworkInterfaceChanged(wxEvent& event);
    // Adds one camera per submitted row, in order, when the login holds "c_camsetup": the row's driver
    // (index 0 when the row has none) with the row's address as its "host". A row whose address is no
    // numeric IP address, whose index is not a listed driver or whose address a configured camera has
    // already is skipped. A driver that makes no camera stops the additions with "Failed to add
    // camera."; the cameras added before it are still announced.
    void onAdd(wxEvent& event);

    // Shows the results of a search that ended before the page showed the window: its end could not
    // reach a page then.
    void onReady() override;

    // The end of the running search (DVR_NOTIFY_TASK_DONE); everything else is ignored.
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // The local address the next search runs from; empty when the host lists no interface.
    dvr::UString interfaceAddress() const { return m_interfaceAddress; }

private:
    void addInterfaceChoices(WindowElementContainer& row);
    // On the page's thread, after a search ended: the rows and an idle grid, unless another search
    // was started in between (its own end shows it).
    void showFinishedSearch();
    bool isSearching();

    LanSearchSources const& m_sources;
    dvr::UString m_interfaceAddress;
    std::set<dvr::UString> m_offeredInterfaces;
    // The type keys of the camera drivers, in registry order: a row's "type" is an index into it.
    std::vector<dvr::UString> m_cameraTypes;
    std::mutex m_lock;
    CameraSearchTask* m_runningSearch = nullptr;  // under m_lock; the scheduler's once pushed
    std::vector<dvrCameraSearchResult> m_results; // under m_lock: the last finished search's
    WindowGrid* m_grid = nullptr;                 // owned by the element tree
    WindowButton* m_refreshButton = nullptr;      // owned by the element tree
};
