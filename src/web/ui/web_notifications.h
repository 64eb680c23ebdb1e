// WebNotifications: the page connection ("/webnotifications") that tells the browser every event of
// the recorder as a small notification.
#pragma once

#include "runtime/signal.h"
#include "runtime/shared_object.h"
#include "web/ui/web_connection.h"

namespace dvr {
class Event;
}

// Push-only: one message per event (see dvr::eventNotification), from the thread that posts the
// event, and nothing done with what the browser sends. Events of cameras the page's login may not see,
// and plates without the right to read them, are not told. Made by the page factory, owned by the
// HTTP server like every page connection, not listed with the server.
class WebNotifications final : public WebConnection {
public:
    // Connects to the process-wide event signal at once: events posted from now on are told (what is
    // sent before the socket opened is dropped).
    WebNotifications(dvr::LoginState const& login, http::HttpRequest const* request,
                     dvrSharedObject<dvrNetwork> connection, dvrDevice_httpServer* server);
    // Disconnects from the event signal first, waiting for deliveries running on other threads.
    ~WebNotifications() override;

    // On the posting thread: builds the notification under the page's login and sends it.
    void onEvent(dvrSharedObject<dvr::Event const> const& event);

private:
    dvr::MemberSlot<WebNotifications, dvrSharedObject<dvr::Event const> const&> eventSlot{
        this, &WebNotifications::onEvent};
};
