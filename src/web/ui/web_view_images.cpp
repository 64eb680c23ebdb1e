// The view image page: the pictures of a live view page's cameras as JPEG.
#include "web/ui/web_view_images.h"

#include "cameras/playback_camera.h"
#include "core/core.h"
#include "devices/camera.h"
#include "image/logo_picture.h"
#include "network/network.h"
#include "playback/view.h"
#include "tools/base64.h"
#include "web/ui/web_picture.h"
#include "web/ui/web_view_commands.h"
#include "web/ui/web_view_picture_cache.h"
#include "websocket/websocket_frame.h"

#include <algorithm>
#include <string>

namespace {

int limitedSide(int side)
{
    return side < 0 || side > WebViewImages::s_largestSide ? 10 : side;
}

} // namespace

WebViewImages::WebViewImages(dvr::LoginState const& login, dvrSharedObject<dvrView> const& view,
                             http::HttpRequest const* request, dvrSharedObject<dvrNetwork> connection,
                             dvrDevice_httpServer* server)
    : WebPage(login, request, std::move(connection), server), m_view(view)
{
    setTimeout(100);
}

WebViewImages::~WebViewImages() = default;

void WebViewImages::setImageSize(int width, int height)
{
    m_width = limitedSide(width);
    m_height = limitedSide(height);
}

bool WebViewImages::processMessage(Json::Value const& message)
{
    if (dvr::memberText(message, "messagetype") != dvr::US("view"))
        return false;
    dvr::UString const type = dvr::memberText(message, "type");
    dvr::UString const what = dvr::memberText(message, "what");
    if (type == dvr::US("get")) {
        if (what == dvr::US("images"))
            m_requested = true;
        return true;
    }
    if (type != dvr::US("set"))
        return false;
    Json::Value const& arg1 = message["arg1"];
    if (what == dvr::US("quality")) {
        m_quality = std::clamp(dvr::toInt(arg1), 0, 100);
    } else if (what == dvr::US("interval")) {
        m_interval = dvr::toInt(arg1);
    } else if (what == dvr::US("size")) {
        setImageSize(dvr::toInt(arg1), dvr::toInt(message["arg2"]));
    } else if (what == dvr::US("base64")) {
        if (std::optional<bool> const on = dvr::toBool(arg1))
            m_base64 = *on;
    } else if (what == dvr::US("activecameras")) {
        m_activeCameras.clear();
        if (arg1.isArray())
            for (Json::Value const& name : arg1)
                if (name.isString())
                    m_activeCameras.push_back(dvr::UString::fromUTF8(name.asString()));
    }
    return true;
}

void WebViewImages::onTimeout()
{
    WebPage::onTimeout();
    if (!m_opened || !m_view)
        return;
    dvrTime const now = dvrTime::now();
    if (!m_requested && now.toMilliSeconds() - m_lastSent.toMilliSeconds() < m_interval)
        return;
    m_lastSent = now;
    m_requested = false;
    sendPictures();
}

void WebViewImages::sendPictures()
{
    if (g_core == nullptr)
        return;
    // The encoder keeps its planes and output buffer from one send to the next; a new quality makes
    // a new one.
    if (!m_encoder || m_encoder->quality() != std::clamp(m_quality, 0, 100))
        m_encoder = std::make_unique<dvr::WebPictureEncoder>(m_quality);
    dvr::WebPictureEncoder& encoder = *m_encoder;
    bool const live = m_view->getPlaybackState() == dvrView::s_liveState;
    dvrSharedObject<dvrView::CameraList const> const shown = m_view->getCameras();
    for (dvrView::Camera const& shownCamera : *shown) {
        dvrSharedObject<dvrCamera_viewer> const viewer = shownCamera.dynamicCast<dvrCamera_viewer>();
        if (!viewer)
            continue;
        dvrSharedObject<dvrCamera> const camera =
            g_core->devices().findCamera(viewer->getRecordDeviceID(), viewer->getRecordChannel());
        if (!camera || !g_core->hasCamRights(camera.operator->()))
            continue;
        dvr::UString const name = camera->getName();
        if (!m_activeCameras.empty() &&
            std::find(m_activeCameras.begin(), m_activeCameras.end(), name) == m_activeCameras.end())
            continue;
        dvrImage picture = live ? camera->getImage() : viewer->getImage();
        // In playback, once the viewer has its rows, a picture of another time than the playback
        // time is no recording of that time: the logo goes in its place, marked as such.
        bool const noRecording = !live && !viewer->isBuffering() && !viewer->showsPlaybackTime();
        if (!picture.isOk() || noRecording)
            picture = dvr::service<dvr::LogoPicture>().logo();
        // Every page of the same picture, size and quality sends the bytes that the first compressed.
        dvr::WebViewPictureCache::Key const key{picture.getSerial(), m_width, m_height, encoder.quality()};
        dvr::WebViewPictureCache::Jpeg const compressed = dvr::WebViewPictureCache::shared().find(
            key, [&encoder, &picture, this] { return encoder.encode(picture, m_width, m_height); });
        if (!compressed)
            continue;
        std::string jpeg = *compressed;
        Json::Value message(Json::objectValue);
        message["type"] = "image";
        message["uuid"] = name.getUTF8();
        message["encoding"] = m_base64 ? "base64" : "binary";
        if (noRecording)
            message["norecording"] = true;
        if (m_base64) {
            message["data"] = dvr::base64encode(jpeg.data(), unsigned(jpeg.size()));
            send(message);
        } else {
            WebSocketFrame binary(reinterpret_cast<unsigned char*>(jpeg.data()), static_cast<int>(jpeg.size()), false);
            send(message, binary);
        }
    }
}
