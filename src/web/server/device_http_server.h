// dvrDevice_httpServer: the built-in web server as a device, with its settings, ports, URL builders,
// page registries, cache file counts, custom messages and repurposing.
#pragma once

#include "devices/device.h"
#include "devices/served_address.h"
#include "runtime/request_handler.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "users/login_throttle.h"
#include "web/server/login_pages.h"
#include "web/server/web_server_services.h"

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class dvrCamera;
class dvrHTTPConnectionTask;
class dvrHTTPServerAccepterThread;
class dvrNetwork;
class dvrRepurposedHTTPServerMode;

namespace http {
class HttpRequest;
}

namespace dvr {
class AdministrationSession;
class MessageSource;
class Task;
class WebPageSession;
} // namespace dvr

// The device of type "httpserver" ("Web server"). While it captures, one accepter thread listens on
// each enabled protocol's port (HTTP before HTTPS) and every accepted connection is served by a
// connection task on the task scheduler.
//
// Settings: "protocols" (1 HTTP, 2 HTTPS, 3 both), "port" (80), "sslport" (443), "requireauth" (1),
// "enablemessagesource", the button "restart", and "webminuser" and "webminpassword", the login of
// the local administration tool, which a "set" hands to the owner-only secrets file (the password
// scrambled) and which never hold a value themselves, so that neither the settings file nor a dump
// carries them. Ports and protocols take effect at the next capture
// start; "restart" makes one. A port that cannot be bound (the daemon never has the privilege for
// ports below 1024) is logged with its setting and the server runs without it.
//
// Threads: the main thread (commands, capture start and stop), the accepter threads (which also reap
// ended page sessions), the workers running connection tasks and the page sessions' threads. The
// page lock guards the sessions and the two registries; the cache lock the cache file counts; the
// state lock the message source, the repurposing mode and the administration cookies. None is held
// while another is taken, and none while a page or a mode is called.
class dvrDevice_httpServer : public dvrDevice {
public:
    // The path and the parameter name of custom messages.
    static constexpr char sc_customMessagePath[] = "/custommessage";
    static constexpr char sc_customMessageParameter[] = "body";

    explicit dvrDevice_httpServer(dvrCore* core);
    ~dvrDevice_httpServer() override;

    dvr::UString getType() const override;
    bool isServer() const override { return true; }
    int numCameraInputs() const override { return 0; }
    void handleCommand(dvrCommand const& command) override;

    // "requireauth" is on and the users are not in god mode (there is at least one user).
    bool requireAuthentication() const;
    // The port of the first accepter; -1 when there is none or its port is not bound.
    int port() const;
    // The connection tasks open on every port now.
    std::size_t openConnectionCount() const;
    // Whether the first accepter serves HTTPS.
    bool firstAccepterIsHttps() const;
    // The host the accepters bind (empty: every address); tests bind loopback. Next start.
    void setBindHost(dvr::UString const& host);
    // The PEM file with the HTTPS key and certificate (empty: the recorder's own). Next start.
    void setTlsCredentialsFile(std::string const& path);

    // One entry per accepter whose port is bound ("web" for HTTP, "HTTPS"), on the bind host or, when
    // it binds every address, on 127.0.0.1. Any thread.
    std::vector<dvr::ServedAddress> servedAddresses() const;
    // "http://" or, when the first accepter serves HTTPS, "https://", then host, ":" and port().
    dvr::UString url(dvr::UString const& host) const;
    dvr::UString deviceServiceXaddr(dvr::UString const& host) const;
    dvr::UString mediaServiceXaddr(dvr::UString const& host) const;
    dvr::UString ptzServiceXaddr(dvr::UString const& host) const;
    dvr::UString eventServiceXaddr(dvr::UString const& host) const;
    dvr::UString pullPointServiceUrl(dvr::UString const& host) const;
    // url(host) + "/camera/?id=" + the camera's object name.
    dvr::UString snapshotUrl(dvrCamera const* camera, dvr::UString const& host) const;

    // The page sessions. The server owns each session handed to adoptPage and ends it at the next
    // reap after it finished, or at the capture stop. A view page (viewId above 0) or settings page
    // is also listed in its registry until then; a view page adopted with a login counts against it
    // (see viewPagesOf) while listed.
    void adoptPage(std::unique_ptr<dvr::WebPageSession> page, std::string const& login = std::string());
    // As adoptPage, for a login page from the address: the login pages open at once are bounded in
    // total and per address, the oldest closed (cut) to make room for the newcomer, and each is closed
    // at the login deadline (see dvr::WebSocketLimits and dvr::LoginPages).
    void adoptLoginPage(std::unique_ptr<dvr::WebPageSession> page, std::string const& host);
    void addWebView(dvr::WebPageSession* view);
    void addWebSettings(dvr::WebPageSession* page);
    // The first listed view with that id; null when none. Call with the page lock held
    // (lockPages) when the view is used afterwards.
    dvr::WebPageSession* getWebView(int id) const;
    std::unique_lock<std::recursive_mutex> lockPages() const { return std::unique_lock(m_pageLock); }
    // Opens a certificate warning dialog (for a changed certificate when changed, else for an unknown
    // one) about the device's link to the address on every view and settings page open now; nothing
    // when none is open. Any thread; the dialogs are made on it, under the page lock.
    void sendCertificateWarnings(bool changed, dvr::UString const& fingerprint, dvr::UString const& deviceName,
                                 dvr::UString const& address);
    // Ends and destroys the sessions that finished (all: every session), after closing the login
    // pages past their deadline. Not on a session's thread.
    void reapPages(bool all);
    std::size_t pageCount() const;
    // The view pages of a login listed now, and whether it may open another one (fewer than
    // dvr::WebSocketLimits::maxViewPagesPerLogin). Hold the page lock across the question and the
    // adoption of the new page, so that two pages opened at once cannot both take the last place.
    std::size_t viewPagesOf(std::string const& login) const;
    bool roomForViewPage(std::string const& login) const;
    // The login pages counted against the bounds now (not those closing).
    std::size_t loginPageCount() const;

    // Use counts of generated files in the cache folder: a file is deleted when its last kept use is
    // released; a release of a name with no kept use does nothing.
    void keepCacheFile(dvr::UString const& name);
    void releaseCacheFile(dvr::UString const& name);

    // Who may download a clip exported into the cache folder: its maker (the user's object name;
    // empty when a page without a user made it) and the cameras in it (object names).
    struct ClipOwnership {
        dvr::UString maker;
        std::vector<dvr::UString> cameras;
    };
    // Registers a finished clip and keeps its file for the page that made it (as keepCacheFile); the
    // registration goes with the file's last use. Only registered clips are ever downloaded.
    void addClip(dvr::UString const& name, ClipOwnership ownership);
    // The registration of a clip still kept; none for any other name.
    std::optional<ClipOwnership> clipOwnership(dvr::UString const& name) const;

    // The counts of failed web password logins (the login page, Basic, Digest) that make further
    // attempts from the same address or for the same name wait.
    dvr::LoginThrottle& loginThrottle() { return m_loginThrottle; }

    // Hands a custom message to the message source; false while custom messages are disabled.
    bool receiveMessage(dvr::UString const& text) const;
    bool messageSourceEnabled() const;

    // The login cookies of the local administration tool; empty while not logged in there.
    std::map<dvr::UString, dvr::UString> webminCookies() const;
    // The tool's port on loopback (10000); tests use their own. Next start.
    void setAdministrationToolPort(int port);
    int administrationToolPort() const;

    bool isRepurposed() const;
    // Replaces the repurposing mode (an empty handle ends the repurposing).
    void repurposeAs(dvrSharedObject<dvrRepurposedHTTPServerMode> const& mode);
    // False when no mode is set; otherwise the mode's answer.
    bool handleRepurposedRequest(http::HttpRequest const* request, dvrHTTPConnectionTask* task);

protected:
    bool doInit() override;
    bool startCapture() override;
    void stopCapture() override;

private:
    void addSettings();
    void startAdministrationLogin(dvr::WebSecrets const& secrets);

    // Changed by capture start and stop only; read by port() on any thread. Guarded by m_stateLock.
    std::vector<std::unique_ptr<dvrHTTPServerAccepterThread>> m_accepters;
    dvr::RequestHandle m_captureRequest;

    mutable std::recursive_mutex m_pageLock;
    std::vector<std::unique_ptr<dvr::WebPageSession>> m_pages; // guarded by m_pageLock
    std::vector<dvr::WebPageSession*> m_webViews;              // guarded by m_pageLock; not owned here
    std::vector<dvr::WebPageSession*> m_webSettings;           // guarded by m_pageLock; not owned here
    dvr::LoginPages m_loginPages;                              // guarded by m_pageLock
    // The login of each listed view page adopted with one; guarded by m_pageLock.
    std::map<dvr::WebPageSession const*, std::string> m_viewLogins;

    dvr::LoginThrottle m_loginThrottle;

    mutable std::mutex m_cacheLock;
    std::map<dvr::UString, int> m_cacheFiles;      // guarded by m_cacheLock
    std::map<dvr::UString, ClipOwnership> m_clips; // guarded by m_cacheLock

    mutable std::mutex m_stateLock;
    std::shared_ptr<dvr::AdministrationSession> const m_administration;
    dvrSharedObject<dvr::Task> m_loginTask;                        // guarded by m_stateLock
    int m_administrationPort = 10000;                              // guarded by m_stateLock
    std::shared_ptr<dvr::MessageSource> m_messageSource;           // guarded by m_stateLock
    dvrSharedObject<dvrRepurposedHTTPServerMode> m_repurposedMode; // guarded by m_stateLock
    dvr::UString m_bindHost;                                       // guarded by m_stateLock
    std::string m_credentialsFile;                                 // guarded by m_stateLock
};
