// The page factory's stand-in and its least page.
#include "web/server/web_page_factory.h"

#include "network/network.h"
#include "runtime/observer.h"
#include "web/server/web_page_session.h"
#include "web/websocket.h"
#include "window/window.h"

#include <atomic>

namespace dvr {

namespace {

ServiceRegistration const registration = ServiceRegistration::of<WebPageFactory>();

// The WebSocket alone: its own thread answers the handshake and reads; the page finishes with kinds
// 17 (it could not open) and 31 (it closed). A login page's socket has the bounds of one before a
// login.
class LeastPage final : public WebPageSession, public dvrObserver {
public:
    LeastPage(http::HttpRequest const& request, dvrSharedObject<dvrNetwork> connection, bool beforeLogin)
        : m_socket(&request, std::move(connection))
    {
        if (beforeLogin)
            m_socket.limitBeforeLogin();
        m_socket.addObserver(this, DVR_NOTIFY_ERROR);
        m_socket.addObserver(this, DVR_NOTIFY_WS_CLOSED);
    }
    ~LeastPage() override
    {
        m_socket.end();
        detachNotifiers();
    }

    bool start() override { return m_socket.start(); }
    bool finished() const override { return m_finished.load(); }
    void end() override { m_socket.end(); }
    void cut() override { m_socket.cut(); }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier*, dvrNotifyFlag flag) override
    {
        if (flag == DVR_NOTIFY_ERROR || flag == DVR_NOTIFY_WS_CLOSED)
            m_finished.store(true);
    }

private:
    WebSocket m_socket;
    std::atomic<bool> m_finished{false};
};

class LeastPageFactory final : public WebPageFactory {
public:
    std::unique_ptr<WebPageSession> createPage(Kind kind, LoginState const&, http::HttpRequest const& request,
                                               dvrSharedObject<dvrNetwork> connection,
                                               dvrDevice_httpServer*) override
    {
        return std::make_unique<LeastPage>(request, std::move(connection), kind == Kind::Login);
    }
};

} // namespace

WebPageFactory& WebPageFactory::standIn()
{
    static LeastPageFactory factory;
    return factory;
}

void WebPageSession::listenImages(http::HttpRequest const&, dvrSharedObject<dvrNetwork> connection)
{
    if (connection)
        connection->disconnect();
}

void WebPageSession::open(Window* window)
{
    delete window;
}

} // namespace dvr
