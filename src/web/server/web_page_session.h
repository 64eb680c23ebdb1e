// dvr::WebPageSession: what the web server holds of a browser page that took over an upgraded
// WebSocket connection; the pages themselves belong to the web user interface above the server.
#pragma once

#include "network/http_request.h"
#include "runtime/shared_object.h"

class Window;
class dvrNetwork;

namespace dvr {

// Made by the installed page factory on a connection task's worker, started there and, once started,
// owned by the server, which lists view and settings pages, ends each session (end, then delete) at
// the first reap after it finished, and ends every session at the capture stop. A page that could not
// start is deleted by its maker.
//
// Threads: start on the connection task's worker; finished, cut, viewId, isSettingsPage and
// listenImages on any thread; end and the destructor on the server's reaping thread, never on the
// page's own.
class WebPageSession {
public:
    WebPageSession() = default;
    WebPageSession(WebPageSession const&) = delete;
    WebPageSession& operator=(WebPageSession const&) = delete;
    virtual ~WebPageSession() = default;

    // Starts the page's thread (and through it its WebSocket); false when it cannot.
    virtual bool start() = 0;
    // True once the page is over (its socket closed or failed, or it was ended) and end() waits for
    // nothing more.
    virtual bool finished() const = 0;
    // Asks the page to end and waits for its thread. Before the delete; idempotent.
    virtual void end() = 0;
    // Asks the page to end soon without waiting for it (the server closes the oldest login pages so);
    // it then finishes, and the next reap ends it. Called with the server's page lock held.
    virtual void cut() = 0;

    // The process-unique id of a live view page (positive); 0 for every other kind.
    virtual int viewId() const { return 0; }
    // Whether the server lists the page among its settings pages.
    virtual bool isSettingsPage() const { return false; }
    // A view page takes the picture connection ("/webviewimages?webview=<id>") opened for it; other
    // kinds drop it, which closes it unanswered. Called with the server's page lock held.
    virtual void listenImages(http::HttpRequest const& request, dvrSharedObject<dvrNetwork> connection);
    // Shows a window made on another thread (a dialog every open page shows) on the page, which takes
    // it over; a kind that shows no windows destroys it. Any thread.
    virtual void open(Window* window);
};

} // namespace dvr
