// The page sessions' least forms: a WebSocket that opens and reads, and the view's picture connections.
#include "web/server/web_page.h"

#include "network/network.h"
#include "runtime/notify_flag.h"
#include "web/server/device_http_server.h"
#include "web/websocket.h"

namespace dvr {

namespace {

std::atomic<int> s_nextViewId{1};

} // namespace

WebPage::WebPage(http::HttpRequest const& request, dvrSharedObject<dvrNetwork> connection, LoginState const& state)
    : m_state(state.createDetachedCopy()), m_socket(std::make_unique<WebSocket>(&request, std::move(connection)))
{
    m_socket->addObserver(this, DVR_NOTIFY_ERROR);
    m_socket->addObserver(this, DVR_NOTIFY_WS_CLOSED);
}

WebPage::~WebPage()
{
    m_socket->end();
    detachNotifiers();
    m_socket.reset();
}

bool WebPage::start()
{
    return m_socket->start();
}

void WebPage::startPage(dvrDevice_httpServer& server, std::unique_ptr<WebPage> page)
{
    // A page that did not start is never listed, so nothing can find it after it went.
    if (page->start())
        server.adoptPage(std::move(page));
}

void WebPage::receiveNotify(dvrNotifier*, dvrNotifyFlag flag)
{
    if (flag == DVR_NOTIFY_ERROR || flag == DVR_NOTIFY_WS_CLOSED)
        m_finished.store(true);
}

WebView::WebView(http::HttpRequest const& request, dvrSharedObject<dvrNetwork> connection, LoginState const& state)
    : WebPage(request, std::move(connection), state), m_id(s_nextViewId.fetch_add(1))
{
}

WebView::~WebView()
{
    std::lock_guard lock(m_lock);
    for (dvrSharedObject<dvrNetwork> const& connection : m_pictureConnections)
        if (connection)
            connection->disconnect();
}

void WebView::listenImages(http::HttpRequest const&, dvrSharedObject<dvrNetwork> connection)
{
    std::lock_guard lock(m_lock);
    m_pictureConnections.push_back(std::move(connection));
}

} // namespace dvr
