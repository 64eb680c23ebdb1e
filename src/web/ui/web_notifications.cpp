// The event notifications connection.
#include "web/ui/web_notifications.h"

#include "core/core.h"
#include "network/network.h"
#include "rules/event.h"
#include "web/ui/event_notification.h"

namespace {

// Makes the calling thread's login the page's for the life of the object, and puts the thread's own
// back afterwards, however the scope ends.
class PageLoginScope {
public:
    explicit PageLoginScope(dvr::LoginState const& page) : m_saved(dvr::LoginState::current())
    {
        dvr::LoginState::current() = page;
    }
    ~PageLoginScope() { dvr::LoginState::current() = m_saved; }
    PageLoginScope(PageLoginScope const&) = delete;
    PageLoginScope& operator=(PageLoginScope const&) = delete;

private:
    dvr::LoginState m_saved;
};

} // namespace

WebNotifications::WebNotifications(dvr::LoginState const& login, http::HttpRequest const* request,
                                   dvrSharedObject<dvrNetwork> connection, dvrDevice_httpServer* server)
    : WebConnection(login, request, std::move(connection), server)
{
    dvr::Event::observeEvents(eventSlot);
}

WebNotifications::~WebNotifications()
{
    eventSlot.disconnectAll(dvr::WaitMode::Wait);
}

void WebNotifications::onEvent(dvrSharedObject<dvr::Event const> const& event)
{
    if (!event)
        return;
    std::optional<Json::Value> message;
    {
        PageLoginScope const scope(login());
        message = dvr::eventNotification(*event, g_core);
    }
    if (message)
        send(*message);
}
