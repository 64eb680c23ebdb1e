// NetworkConnectionsSettingsWindow: the settings page of the recorder's network connections: the
// search for other recorders on the local network, which adds the ones the operator selects as
// connections, and one tab per server service of the recorder with the switch that creates or deletes
// its device and, while exactly one exists, that device's settings.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "window/window.h"

#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>

class LanSearchSources;
class WindowButton;
class WindowContent;
class WindowGrid;
class WindowTabArea;
class dvrDevice;
class dvrServerSearchTask;

// Made by the settings page's connections submenu on the page's thread and owned by the page that
// opens it; id "networkConnectionSettings". States no right: adding servers and both directions of a
// switch ask "c_setup" when they are applied, and without it change nothing and report nothing.
//
// The search runs as a dvrServerSearchTask on the core's task scheduler, which owns and deletes it; it
// goes to the directed broadcast address of the chosen interface. A search starts when the page is
// built, on Refresh, on a change of interface while none runs, and after an addition. While one runs
// the grid is empty and busy and Refresh is disabled. The servers of the last finished search stay
// until the next one ends, also while it runs; a found server with the serial number of a configured
// connection is shown disabled and is not added.
//
// Only what the window offered is taken from the browser: an interface it listed, and of a submitted
// row the address of a server the last search found.
//
// Threads: built and handled on the page's thread. The window observes the core for the end of the
// deletions it asked for (posted to the page's thread as well). receiveNotify runs on the scheduler's
// worker that ended the search: it takes the found servers under the window's lock, which guards the running and
// the finished search, and posts their display to the page's thread, where they replace the window's
// list.
class NetworkConnectionsSettingsWindow : public Window {
public:
    // Searches through the host's interfaces.
    NetworkConnectionsSettingsWindow();
    // Searches through the interfaces of the given sources, which must outlive the window.
    explicit NetworkConnectionsSettingsWindow(LanSearchSources const& sources);
    ~NetworkConnectionsSettingsWindow() override;

    // Starts a search through the chosen interface unless one is running. A search the scheduler
    // refuses is deleted: the grid stays empty and not busy, and nothing is shown.
    void refreshServerSearch();

    void onRefreshClicked(wxEvent& event);
    // An interface the window listed becomes the one of the next search, which starts at once unless
    // one is running; any other value is ignored.
    void onNetworkInterfaceChanged(wxEvent& event);
    // Adds, when the login holds "c_setup", the first found server whose "host" is a submitted row's
    // address, for each row in order, unless it counts as configured or the core holds it already;
    // a search starts again when one was added. Nothing is shown.
    void onAdd(wxEvent& event);

    // Shows the servers of a search that ended before the page showed the window: its end could not
    // reach a page then.
    void onReady() override;

    // The end of the running search (DVR_NOTIFY_TASK_DONE), and the core's additions and removals
    // (DVR_NOTIFY_CHANGED), after which the tabs of deleted servers are rebuilt; everything else is
    // ignored.
    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // Rebuilds the tab of the server type key: the switch "serverenabled<key>", ticked when exactly one
    // device of the type exists, and then that device's settings. Nothing for a key without a tab; an
    // empty tab for a type no longer registered.
    void refreshServer(dvr::UString const& key);
    // When the login holds "c_setup" and no device of the registered type exists, creates one at once
    // and rebuilds its tab; otherwise nothing.
    void enableServer(dvr::UString const& key);
    // When the login holds "c_setup" and a device of the registered type exists, has the first one
    // deleted on the main thread, under this login, which must still hold "c_setup" then; the tab is
    // rebuilt once the core reports the device gone. Otherwise nothing. Not at once: a server's
    // deletion ends the pages it serves and waits for their threads, and this page may be one of them.
    void disableServer(dvr::UString const& key);

    // The switches of "server", "httpserver", "smtpserver" and "rtspserver": "true" enables, any other
    // value disables.
    void onServerEnabledChanged(wxEvent& event);
    void onHttpEnabledChanged(wxEvent& event);
    void onSmtpEnabledChanged(wxEvent& event);
    void onRtspEnabledChanged(wxEvent& event);

    // The directed broadcast address the next search goes to; empty when the host lists no interface.
    dvr::UString selectedInterface() const { return m_selectedInterface; }

private:
    // A server the last search found, and whether a configured connection has its serial number.
    struct FoundServer {
        dvrSharedObject<dvrDevice> device;
        bool configured = false;
    };
    using FoundServers = std::deque<FoundServer>;

    void addInterfaceChoices(WindowElementContainer& row);
    void addServerTabs(WindowTabArea& tabs);
    void switchServer(wxEvent const& event, char const* key);
    // On the page's thread, after a search ended: its servers, when not taken yet, become the window's,
    // and the rows and an idle grid are shown unless another search was started in between (its own
    // end shows it).
    void showFinishedSearch();
    bool isSearching();
    // The tabs whose deletion the window asked for and whose device is gone now are rebuilt.
    void refreshDeletedServers();

    LanSearchSources const& m_sources;
    std::map<dvr::UString, WindowContent*> m_serverTabs; // by server type key; owned by the tabs
    dvr::UString m_selectedInterface;
    std::set<dvr::UString> m_offeredInterfaces;
    std::mutex m_lock;
    dvrServerSearchTask* m_runningSearch = nullptr; // under m_lock; the scheduler's once pushed
    std::optional<FoundServers> m_finishedSearch;   // under m_lock: the servers of a search that ended
    FoundServers m_foundServers;                    // page thread only
    // Page thread only: the deletions asked for and not seen done, device name by server type key.
    std::map<dvr::UString, dvr::UString> m_pendingDeletions;
    WindowGrid* m_grid = nullptr;            // owned by the element tree
    WindowButton* m_refreshButton = nullptr; // owned by the element tree
};
