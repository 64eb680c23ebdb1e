// The live and playback view page: opening, ticks, browser messages and the page's services.
#include "web/ui/web_view.h"

#include "cameras/playback_camera.h"
#include "core/core.h"
#include "devices/camera.h"
#include "network/http_request.h"
#include "network/network.h"
#include "playback/view.h"
#include "rtspserver/rtsp_server_device.h"
#include "runtime/notify_flag.h"
#include "web/server/device_http_server.h"
#include "web/ui/web_view_commands.h"
#include "web/ui/web_view_documents.h"
#include "web/ui/web_view_images.h"
#include "web/ui/web_view_player.h"
#include "windows/error_dialogs.h"

#include <cmath>
#include <limits>
#include <string>

namespace {

// The login's user, as a handle to compare; empty without a user (or once the user is gone).
dvrSharedObject<dvr::LoginUser> loginUser(dvr::LoginState const& login)
{
    return login.user.getVal().get();
}

// The multiplexer's grid opens the page with "page=multiplexer".
bool isMultiplexer(http::HttpRequest const* request)
{
    if (request == nullptr)
        return false;
    auto const found = request->getParameters.find(dvr::US("page"));
    return found != request->getParameters.end() && found->second == dvr::US("multiplexer");
}

} // namespace

std::atomic<int> WebView::NextId{1};

RTSPServerDevice* findRtspServerDevice()
{
    if (g_core == nullptr)
        return nullptr;
    dvrSharedObject<dvrCore::DeviceList const> const devices = g_core->devices().getDevices();
    if (!devices)
        return nullptr;
    for (dvrSharedObject<dvrDevice> const& device : *devices)
        if (device && device->getType() == dvr::US("rtspserver"))
            if (auto* const server = dynamic_cast<RTSPServerDevice*>(device.operator->()))
                return server;
    return nullptr;
}

WebView::WebView(dvr::LoginState const& login, http::HttpRequest const* request, dvrSharedObject<dvrNetwork> connection,
                 dvrDevice_httpServer* server)
    : WebPage(login, request, std::move(connection), server), m_id(NextId.fetch_add(1)),
      m_multiplexer(isMultiplexer(request))
{
}

WebView::~WebView()
{
    detachNotifiers();
}

dvrSharedObject<dvrView> WebView::view() const
{
    std::lock_guard lock(m_viewLock);
    return m_view;
}

void WebView::listenImages(http::HttpRequest const& request, dvrSharedObject<dvrNetwork> connection)
{
    dvrDevice_httpServer* const host = server();
    dvrSharedObject<dvrView> const shown = view();
    dvr::LoginState const& requester = dvr::LoginState::current();
    // The picture connection belongs to the page's own user; another login's is dropped unanswered.
    if (host == nullptr || !shown || loginUser(requester) != loginUser(login()))
        return;
    auto page = std::make_unique<WebViewImages>(requester, shown, &request, std::move(connection), host);
    page->requestImages();
    if (page->start())
        host->adoptPage(std::move(page));
}

void WebView::onStarted()
{
    m_player = std::make_unique<dvr::WebViewPlayer>();
    {
        std::lock_guard lock(m_viewLock);
        m_view = m_player->view();
    }
    setTimeout(100);
    observeErrors();
    publishView();
}

void WebView::onReady()
{
    m_ready = true;
    sendSystemMenu();
    sendId();
    Json::Value localizations(Json::objectValue);
    localizations["type"] = "localizations";
    localizations["xml"] = dvr::liveLocalizations().getUTF8();
    send(localizations);
    Json::Value menu(Json::objectValue);
    menu["type"] = "menu";
    menu["xml"] = httpXml::liveMenuText(httpXml::liveLayouts(), m_rtspPort != 0).getUTF8();
    send(menu);
}

void WebView::onTimeout()
{
    WebPage::onTimeout();
    if (!m_player)
        return;
    logRecordSession(m_player->followRecordSession());
    if (!m_ready || m_player->playbackState() == 0 || m_player->timeline().isDragging())
        return;
    ++m_ticks;
    dvrTime const now = dvrTime::now();
    bool const live = m_player->playbackState() == dvrView::s_liveState;
    if (now.toMilliSeconds() - m_lastUpdate.toMilliSeconds() > 1000) {
        if (live && (m_showStatus || m_showAudio))
            sendReports();
        m_player->timeline().refresh();
        m_lastUpdate = now;
        sendTime();
        sendTimelineUpdates();
        // Once a second, for whatever observes the page.
        notify(DVR_NOTIFY_CHANGED);
        return;
    }
    if (m_ticks % 10 == 0)
        sendTime();
    if (live && m_ticks % 60 == 0)
        sendTimelineUpdates();
}

bool WebView::acceptMessage(Json::Value const& message)
{
    return withQueuedMessages([&](std::deque<Json::Value>& queue) { return dvr::mergeQueuedCommand(queue, message); });
}

void WebView::onFinished()
{
    if (server() != nullptr)
        releaseClipFiles();
    withdrawView();
    if (m_player)
        logRecordSession(m_player->takeRecordSession());
}

void WebView::onServerDestroyed()
{
    releaseClipFiles();
}

bool WebView::processMessage(Json::Value const& message)
{
    if (!m_player || dvr::memberText(message, "messagetype") != dvr::US("view"))
        return false;
    dvr::UString const type = dvr::memberText(message, "type");
    dvr::UString const what = dvr::memberText(message, "what");
    if (type == dvr::US("cmd"))
        processCommand(what, message);
    else if (type == dvr::US("set"))
        processSet(what, message);
    else if (type == dvr::US("get"))
        processGet(what);
    else
        return false;
    return true;
}

void WebView::processCommand(dvr::UString const& what, Json::Value const& message)
{
    dvr::WebViewPlayer& player = *m_player;
    Json::Value const& arg1 = message["arg1"];
    if (what == dvr::US("seekto")) {
        // Milliseconds since 1970; a number of another kind than an integer counts as 0.
        std::int64_t const ms = arg1.isInt64() ? arg1.asInt64() : (arg1.isDouble() ? std::int64_t(arg1.asDouble()) : 0);
        if (ms >= 0 && ms / 1000 <= std::numeric_limits<std::int32_t>::max())
            player.seekTo(dvrTime(static_cast<std::int32_t>(ms / 1000), static_cast<std::uint16_t>(ms % 1000)));
        if (!player.timeline().isDragging())
            sendTime();
        // A seek into the past while live starts playback there, which the page's status shows.
        sendState();
        return;
    }
    if (what == dvr::US("zoomtimeline")) {
        int const count = dvr::toInt(arg1);
        double const ratio =
            count > 0 ? player.zoomInTimeline(unsigned(count)) : player.zoomOutTimeline(unsigned(-std::int64_t(count)));
        if (std::abs(ratio + 1) >= 0.01) {
            send(dvr::WebViewPlayer::zoomStartedMessage(ratio));
            sendTimeline();
        }
        return;
    }
    if (what == dvr::US("createclip") || what == dvr::US("ptz")) {
        // Open viewing shows; exporting and steering need a login with the rights.
        if (isOpenViewer())
            open(new NoRightsDialog(Window::AccessRights{what == dvr::US("ptz") ? Window::Live : Window::Recordings}));
        else if (what == dvr::US("ptz"))
            ptz(arg1);
        else
            createClip(arg1);
        return;
    }
    if (what == dvr::US("play"))
        player.play();
    else if (what == dvr::US("live"))
        player.live();
    else if (what == dvr::US("stop"))
        player.stop();
    else if (what == dvr::US("stepfw"))
        player.stepForward(dvr::toInt(arg1));
    else if (what == dvr::US("stepbw"))
        player.stepBackward(dvr::toInt(arg1));
    else if (what == dvr::US("seeknext"))
        player.seekNext();
    else if (what == dvr::US("toggleplaypause"))
        player.togglePlayPause();
    else if (what == dvr::US("playbackwards"))
        player.playBackwards();
    else if (what == dvr::US("rewind"))
        player.rewind();
    else if (what == dvr::US("fastforward"))
        player.fastForward();
    sendState();
    sendTime();
    if (what == dvr::US("live"))
        sendTimeline();
}

void WebView::processSet(dvr::UString const& what, Json::Value const& message)
{
    dvr::WebViewPlayer& player = *m_player;
    Json::Value const& arg1 = message["arg1"];
    if (what == dvr::US("allcameras")) {
        player.setCameras({});
    } else if (what == dvr::US("showstatus")) {
        if (std::optional<bool> const on = dvr::toBool(arg1))
            m_showStatus = m_showAudio = *on;
    } else if (what == dvr::US("dragging")) {
        if (std::optional<bool> const on = dvr::toBool(arg1))
            player.timeline().setDragging(*on);
    } else if (what == dvr::US("cameras")) {
        if (!arg1.isArray())
            return;
        std::vector<dvr::UString> names;
        for (Json::Value const& entry : arg1)
            names.push_back(dvr::memberText(entry, "uuid"));
        if (names.empty())
            player.clearCameras();
        else
            player.setCameras(names);
        sendCameras();
    } else if (what == dvr::US("rtspcommands")) {
        if (!runRtspCommands(arg1))
            return;
    } else if (what == dvr::US("activecameras")) {
        m_activeCameras.clear();
        if (arg1.isArray())
            for (Json::Value const& name : arg1)
                if (name.isString())
                    m_activeCameras.push_back(dvr::UString::fromUTF8(name.asString()));
    }
    sendState();
}

void WebView::processGet(dvr::UString const& what)
{
    if (what == dvr::US("time"))
        sendTime();
    else if (what == dvr::US("state"))
        sendState();
    else if (what == dvr::US("cameras"))
        sendCameras();
    else if (what == dvr::US("timeline"))
        sendTimeline();
    else if (what == dvr::US("id"))
        sendId();
}

void WebView::sendId()
{
    Json::Value message(Json::objectValue);
    message["type"] = "id";
    message["id"] = m_id;
    send(message);
}

void WebView::sendTime()
{
    send(m_player->timeMessage());
}

void WebView::sendState()
{
    send(m_player->stateMessage(m_errors.load(), m_rtspPort));
}

void WebView::sendCameras()
{
    send(m_player->camerasMessage());
}

void WebView::sendTimeline()
{
    send(m_player->timelineMessage());
}

void WebView::sendTimelineUpdates()
{
    if (std::optional<Json::Value> const update = m_player->timelineUpdateMessage())
        send(*update);
}

void WebView::sendNotice(dvr::UString const& text)
{
    negativeNotice(text);
}
