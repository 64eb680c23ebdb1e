// dvr::WebPage and its kinds: the page sessions that take over upgraded WebSocket connections.
//
// FIXME: least forms. Each session starts its WebSocket (whose thread answers the handshake and reads
// messages) and sends nothing; the web user interface gives them their pages.
#pragma once

#include "network/http_request.h"
#include "runtime/login_state.h"
#include "runtime/observer.h"
#include "runtime/shared_object.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class WebSocket;
class dvrDevice_httpServer;
class dvrNetwork;

namespace dvr {

// Made by a connection task on its worker thread and handed to the server, which owns it from then
// on and destroys it (on an accepter's thread, or at the capture stop) once it finished. It finished
// when its WebSocket closed or could not open. Its login is its own copy of the task's.
class WebPage : public dvrObserver {
public:
    WebPage(http::HttpRequest const& request, dvrSharedObject<dvrNetwork> connection, LoginState const& state);
    // Ends the WebSocket's thread.
    ~WebPage() override;
    WebPage(WebPage const&) = delete;
    WebPage& operator=(WebPage const&) = delete;

    // Starts the page's WebSocket and gives the page to the server, which lists a view or settings
    // page in its registry; a page that cannot start is destroyed at once (closing its connection).
    static void startPage(dvrDevice_httpServer& server, std::unique_ptr<WebPage> page);

    bool start();
    bool finished() const { return m_finished.load(); }

    using dvrObserver::receiveNotify;
    // The WebSocket's kinds 17 (it could not open) and 31 (it closed) finish the page.
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag) override;

protected:
    LoginState const& loginState() const { return m_state; }

private:
    LoginState const m_state;
    std::unique_ptr<WebSocket> m_socket;
    std::atomic<bool> m_finished{false};
};

// The notifications page ("/webnotifications").
class WebNotifications final : public WebPage {
public:
    using WebPage::WebPage;
};

// The settings page ("/websettings").
class WebSettings final : public WebPage {
public:
    using WebPage::WebPage;
};

// The page shown to a WebSocket request without a valid login while the server requires one.
class WebLogin final : public WebPage {
public:
    using WebPage::WebPage;
};

// The live and recording view ("/webview"), with a process-unique numeric id by which its picture
// connection ("/webviewimages?webview=<id>") finds it.
class WebView final : public WebPage {
public:
    WebView(http::HttpRequest const& request, dvrSharedObject<dvrNetwork> connection, LoginState const& state);
    ~WebView() override;

    int viewId() const { return m_id; }
    // Takes the picture connection; it is closed when the view goes.
    void listenImages(http::HttpRequest const& request, dvrSharedObject<dvrNetwork> connection);

private:
    int const m_id;
    std::mutex m_lock;
    std::vector<dvrSharedObject<dvrNetwork>> m_pictureConnections; // guarded by m_lock
};

} // namespace dvr
