// WebViewImages: the page connection ("/webviewimages?webview=<id>") that carries the pictures of a
// live view page's cameras to the browser as JPEG.
#pragma once

#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "tools/time.h"
#include "web/ui/web_page.h"

#include <json/value.h>

#include <cstdint>
#include <memory>
#include <vector>

class dvrView;

namespace dvr {
class WebPictureEncoder;
}

// Shares the view of the view page that started it (WebView::listenImages) and keeps sending that
// view's pictures, also after the view page went. Every interval (5000 ms at first) and at once when
// the browser asks, it sends each camera of the view that the login may see (and, when the browser
// named active cameras, only those): the live picture in the live state, the playback picture
// otherwise, the logo for a camera without a picture and, marked "norecording": true, for a camera
// whose playback picture is not of the playback time (nothing was recorded then); scaled to fit the
// size the browser asked for (100 x 100 until it asks) and compressed at its quality (50). A
// picture message {"type": "image", "uuid", "encoding", and "data" with base64} goes out as one text
// frame, or in binary mode followed by one binary frame of the JPEG bytes, the two sent back to back.
//
// A login without "c_live" gets only the no-rights dialog, and no picture. Threads: its own page thread for the ticks (every
// 100 ms) and its settings messages; constructed on the HTTP server's routing thread.
class WebViewImages final : public WebPage {
public:
    static constexpr int s_defaultSize = 100;
    static constexpr int s_largestSide = 3000;

    WebViewImages(dvr::LoginState const& login, dvrSharedObject<dvrView> const& view,
                  http::HttpRequest const* request, dvrSharedObject<dvrNetwork> connection,
                  dvrDevice_httpServer* server);
    ~WebViewImages() override;

    // The browser's settings messages ({"messagetype": "view", "type": "set" or "get", "what", ...});
    // true when the message was one of this page's, also when it had no effect.
    bool processMessage(Json::Value const& message) override;
    // Each side below 0 or above 3000 becomes 10; 0 stays (no picture is sent while a side is 0).
    void setImageSize(int width, int height);
    void setInterval(int milliseconds) { m_interval = milliseconds; }
    // The first pictures go out on the first tick after the socket opened.
    void requestImages() { m_requested = true; }

protected:
    Window::AccessRights requiredAccessRights() const override { return {Window::Live}; }
    // The rights held on opening: pictures may go out from the next tick.
    void onReady() override { m_opened = true; }
    void onTimeout() override;

private:
    void sendPictures();

    dvrSharedObject<dvrView> m_view;
    bool m_opened = false; // opened with the right to watch; page thread
    dvrTime m_lastSent;
    std::int32_t m_interval = 5000;
    std::vector<dvr::UString> m_activeCameras;
    bool m_requested = false;
    bool m_base64 = true;
    std::int32_t m_quality = 50;
    std::int32_t m_width = s_defaultSize;
    std::int32_t m_height = s_defaultSize;
    std::unique_ptr<dvr::WebPictureEncoder> m_encoder; // at m_quality; page thread
};
