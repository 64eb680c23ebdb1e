// WebView: the live and playback view page ("/webview"): the browser's view of the cameras it picks,
// live or recorded, with playback control, the timeline, clip export, PTZ and the RTSP view stream.
#pragma once

#include "core/record_log_task.h"
#include "runtime/shared_object.h"
#include "text/ustring.h"
#include "tools/time.h"
#include "web/ui/web_page.h"

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class DynamicRTSPServer;
class VideoViewMediaSubsession;
class dvrView;
class RTSPServerDevice;

namespace dvr {
class MultiClipTask;
class WebViewPlayer;
} // namespace dvr

// The first device of the core that is a running-or-not RTSP server ("rtspserver"); null when none.
RTSPServerDevice* findRtspServerDevice();

// Made by the page factory on a connection task's worker, listed with the HTTP server under its id
// (viewId) and owned by the server like every page connection. It owns its player (view, timeline,
// cameras); the browser's second WebSocket, the view image page, shares the view and carries the
// pictures (listenImages).
//
// The browser's messages ({"messagetype": "view", "type": "cmd", "set" or "get", "what", "arg1"})
// and the messages to the browser (flat objects whose "type" names them: "id", "localizations",
// "menu", "time", "state", "cameras", "timeline", "timelineupdate", "zoomstarted", "status",
// "audiospectrum") are those of the view page; clip export goes through its dialogs.
// Bursts of seeks, zooms and steps are merged before they are queued. A login without "c_live"
// gets only the interactive page's no-rights dialog. The multiplexer's grid opens the page as
// "/webview?page=multiplexer", for which the system menu marks "Multiplexer" instead of "Live View".
//
// Threads: the page thread for every hook and message; the socket's thread for acceptMessage; the
// routing thread for the constructor and listenImages; the export task's worker for the clip
// notices (m_clipFilesMutex); the thread that destroys the HTTP server device for onServerDestroyed.
class WebView final : public WebPage {
public:
    // The id the next page takes, 1 at program start; taken and increased in one step, since pages are
    // made on several connection tasks at a time. Ids are never reused within a run.
    static std::atomic<int> NextId;

    WebView(dvr::LoginState const& login, http::HttpRequest const* request, dvrSharedObject<dvrNetwork> connection,
            dvrDevice_httpServer* server);
    ~WebView() override;

    int viewId() const override { return m_id; }
    // On the routing thread (the server's page lock held): makes, starts and hands to the server a
    // view image page on this page's view, for a request of this page's own user only; any other
    // request's connection is dropped unanswered, as is one that comes before the view exists.
    void listenImages(http::HttpRequest const& request, dvrSharedObject<dvrNetwork> connection) override;

    // The page's view; empty before the page thread started.
    dvrSharedObject<dvrView> view() const;

    using WebPage::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // The browser message; true when it was a view message of type "cmd", "set" or "get".
    bool processMessage(Json::Value const& message) override;

protected:
    // Once the socket opened with the right "c_live": the system menu, the id, the localisations and
    // the live menu.
    void onReady() override;
    Window::AccessRights requiredAccessRights() const override { return {Window::Live}; }
    MenuButton systemMenuButton() const override { return m_multiplexer ? MenuButton::Multiplexer : MenuButton::Live; }
    void onStarted() override;
    void onTimeout() override;
    bool acceptMessage(Json::Value const& message) override;
    void onFinished() override;
    void onServerDestroyed() override;

private:
    void processCommand(dvr::UString const& what, Json::Value const& message);
    void processSet(dvr::UString const& what, Json::Value const& message);
    void processGet(dvr::UString const& what);

    void sendId();
    void sendTime();
    void sendState();
    void sendCameras();
    void sendTimeline();
    void sendTimelineUpdates();
    void sendNotice(dvr::UString const& text);

    // Services: clip export, PTZ, the RTSP view stream, status and audio reports, the user log.
    // "createclip": opens the export dialog on the named cameras that the page's login may see; once
    // confirmed, the export runs in its progress dialog, which links the finished clip, kept in the
    // server's cache while the page lives.
    void createClip(Json::Value const& arg);
    void onVideoConfigSubmitted(wxEvent& event);
    void clipFinished(dvr::MultiClipTask const& task);
    void releaseClipFiles();
    void ptz(Json::Value const& arg);
    void publishView();
    void withdrawView();
    // The RTSP server's notices of sessions set up (23) and gone (24), on its event-loop thread.
    void followRtspSession(DynamicRTSPServer& rtsp, dvrNotifyFlag flag, dvrNotifyData* data);
    // "set" "rtspcommands": false when a command names a stream the page does not have.
    bool runRtspCommands(Json::Value const& commands);
    void sendReports();
    void logRecordSession(std::optional<RecordSession> session);
    // Whether the page's login may see an unresolved system error; on the page thread, from
    // onStarted and for the entity manager's notices.
    void updateUnresolvedErrorsState();
    void observeErrors();

    int const m_id;
    bool const m_multiplexer;
    std::unique_ptr<dvr::WebViewPlayer> m_player; // page thread
    mutable std::mutex m_viewLock;
    dvrSharedObject<dvrView> m_view; // guarded by m_viewLock; set once by onStarted
    std::atomic<bool> m_ready{false};
    std::int64_t m_ticks = 0;
    dvrTime m_lastUpdate = dvrTime::now();
    bool m_showStatus = false;
    bool m_showAudio = false;
    std::atomic<bool> m_errors{false};
    std::mutex m_clipFilesMutex;
    std::vector<dvr::UString> m_clipFiles; // guarded by m_clipFilesMutex
    // The cameras (object names) of each export running, for the finished clip's registration.
    std::map<dvr::MultiClipTask const*, std::vector<dvr::UString>> m_clipCameras; // guarded by m_clipFilesMutex
    std::vector<dvr::UString> m_activeCameras;
    std::int32_t m_rtspPort = 0;
    std::mutex m_rtspMutex;
    std::vector<VideoViewMediaSubsession*> m_rtspStreams; // guarded by m_rtspMutex; the server owns them
    DynamicRTSPServer const* m_rtspServer = nullptr;      // observed; compared only
    bool m_published = false;
    dvrNotifier const* m_entityManager = nullptr; // observed for the errors flag; compared only
};
