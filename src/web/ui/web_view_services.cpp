// The live view page's services: clip export, PTZ, the RTSP view stream, status and audio reports,
// and the user log of the recordings played.
#include "web/ui/web_view.h"

#include "backup/live_camera.h"
#include "backup/multi_clip_task.h"
#include "cameras/playback_camera.h"
#include "core/console.h"
#include "core/core.h"
#include "devices/camera.h"
#include "objects/core_services.h"
#include "objects/entity_manager.h"
#include "objects/error.h"
#include "objects/property.h"
#include "playback/view.h"
#include "rtspserver/rtsp_server_device.h"
#include "rtspserver/view_media.h"
#include "runtime/notify_flag.h"
#include "runtime/task_scheduler.h"
#include "tools/command.h"
#include "tools/path.h"
#include "users/user.h"
#include "web/server/device_http_server.h"
#include "web/ui/clip_file.h"
#include "web/ui/web_view_commands.h"
#include "web/ui/web_view_player.h"
#include "window/window_camera_panel.h"
#include "window/window_events.h"
#include "windows/clip_progress_dialog.h"
#include "windows/save_video_dialog.h"

#include <wx/filename.h>
#include <wx/string.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Exported clips are MP4 files at 25 frames per second.
constexpr int s_clipFrameRate = 25;

// Accepts "front1" but refuses empty text and "front 1", or any text with a tab or line break,
// since whitespace would split it into several parameters.
bool isSingleParameter(std::string const& text)
{
    return !text.empty() && text.find_first_of(" \t\n\r\v\f") == std::string::npos;
}

} // namespace

// First step of an export. It checks the request and opens the settings dialog; submitting that
// reaches onVideoConfigSubmitted(), which prepares the task and opens the progress dialog, and the
// task's done notice reaches clipFinished() through receiveNotify().
void WebView::createClip(Json::Value const& arg)
{
    // Checked before any member is read, because JsonCpp does not allow looking up a member by
    // name in a value such as a number or an array.
    if (!arg.isObject())
        return;
    Json::Value const& names = arg["cameras"];
    if (!names.isArray() || names.empty())
        return;
    int const begin = dvr::toInt(arg["begin"]);
    int const end = dvr::toInt(arg["end"]);
    // A clip lasts at most as long as the exporter allows: a longer range would plan frames beyond
    // any memory before the first is written.
    if (begin <= 0 || end <= 0 || begin > end ||
        !dvr::MultiClipTask::areValidForClip({Interval(dvrTime(begin, 0), dvrTime(end, 0))})) {
        sendNotice(dvr::translatedWebText("Cannot start clip creation: Invalid time range."));
        return;
    }
    // Playback stops only once the range has been accepted, so a refused request leaves the view
    // running.
    m_player->stop();
    // A camera the page's login may not see is neither offered nor exported.
    std::vector<dvr::UString> cameras;
    // Entries that are not text, or that name a camera this login may not see, are left out
    // without a notice; the dialog opens with those that remain.
    for (Json::Value const& name : names)
        if (name.isString() && dvr::loginHasCamRights(dvr::UString::fromUTF8(name.asString())))
            cameras.push_back(dvr::UString::fromUTF8(name.asString()));
    auto* const dialog = new KSaveVideoDialog(m_player->view(), cameras, dvrTime(begin, 0), dvrTime(end, 0));
    // Bound before the dialog opens, so that no submission can come before its handler.
    dialog->Bind(wxEventTypeTag<wxEvent>(KEVT_VIDEO_CONFIG_SUBMITTED), &WebView::onVideoConfigSubmitted, this);
    open(dialog);
}

void WebView::onVideoConfigSubmitted(wxEvent& event)
{
    auto const* const config = dynamic_cast<KVideoConfigEvent const*>(&event);
    if (config == nullptr)
        return;
    dvrSharedObject<KVideoConfigEvent::Cameras> const chosen = config->cameras();
    if (!chosen)
        return;
    dvr::UString const folder = getPath(dvrPath::Cache);
    // The name is reserved before the task is set up because init() needs the full path. From here
    // on, each early return must release the reservation.
    std::optional<dvr::UString> const file = dvr::reserveClipFile(folder, config->begin());
    if (!file) {
        sendNotice(dvr::translatedWebText("Cannot start clip creation: the clip cannot be stored."));
        return;
    }
    auto task = std::make_unique<dvr::MultiClipTask>(chosen, config->begin(), config->end(), false, std::nullopt);
    dvr::UString const path = folder + dvr::US("/") + *file;
    if (!task->init(config->codec(), dvrCodec::MP4, path.getWX(), config->resolution(), config->quality(), false,
                    s_clipFrameRate)) {
        dvr::releaseClipFile(folder, *file);
        sendNotice(dvr::UString::fromWX(task->getErrorText()));
        return;
    }
    // The task was set up but has nothing to export. This has to be caught before the progress
    // dialog opens, and the reserved name is given back as after a failed init().
    if (task->getProgressMax() == 0) {
        dvr::releaseClipFile(folder, *file);
        sendNotice(dvr::translatedWebText("There were no recordings within the selected time range."));
        return;
    }
    // The page keeps the finished clip in the server's cache; the dialog runs the export.
    {
        // The names are gathered before the lock is taken, so the camera lookups do not run under
        // it. A viewer without a live camera, or whose camera this login may not see, adds no
        // name.
        std::vector<dvr::UString> names;
        for (dvrSharedObject<dvrCamera_viewer> const& viewer : *chosen)
            if (viewer)
                if (dvrSharedObject<dvrCamera> const camera =
                        dvr::findLiveCamera(dvrCameraID(viewer->getDeviceID(), viewer->getChannel())))
                    if (dvr::loginHasCamRights(camera->getName()))
                        names.push_back(camera->getName());
        std::lock_guard lock(m_clipFilesMutex);
        // Stored under the task's address before the task is observed and handed to the dialog, so
        // that clipFinished() finds the list even if the task ends at once.
        m_clipCameras[task.get()] = std::move(names);
    }
    // Observed while the task is still held here: release() in the next line gives up ownership to
    // the dialog, and task is null from then on.
    task->addObserver(this, DVR_NOTIFY_TASK_DONE);
    open(new KClipProgressDialog(task.release()));
}

// Decides whether a finished task's clip is offered for download, and in either case removes the
// task's camera list.
void WebView::clipFinished(dvr::MultiClipTask const& task)
{
    dvrDevice_httpServer* const host = server();
    // Progress short of the maximum means the export ended early, and a maximum of 0 means it had
    // nothing to do. Neither is offered, nor is a clip when there is no server to offer it.
    if (task.getProgressMax() == 0 || task.getProgress() != task.getProgressMax() || host == nullptr) {
        std::lock_guard lock(m_clipFilesMutex);
        // The list is keyed by address, and a later task may be created at the same one, so an
        // entry must not outlive its task.
        m_clipCameras.erase(&task);
        return;
    }
    // Only the file name without its folder is kept. releaseClipFiles() later gives the server
    // this same name.
    dvr::UString const name = dvr::UString::fromWX(wxFileName(task.getFileName()).GetFullName());
    // The clip is this page's login's: only it (or an administrator) downloads it, and only while it
    // may see every camera in it.
    dvrDevice_httpServer::ClipOwnership ownership;
    // The maker's name stays at its default when the page's login has no user logged in.
    if (dvrSharedObject<dvrUser> const maker = dvrUser::getLoggedIn(login()))
        ownership.maker = maker->getName();
    std::lock_guard lock(m_clipFilesMutex);
    auto const cameras = m_clipCameras.find(&task);
    if (cameras != m_clipCameras.end()) {
        ownership.cameras = std::move(cameras->second);
        m_clipCameras.erase(cameras);
    }
    // The name is noted and the clip registered under one lock, so releaseClipFiles() on another
    // thread runs wholly before or wholly after both steps.
    m_clipFiles.push_back(name);
    host->addClip(name, std::move(ownership));
}

void WebView::releaseClipFiles()
{
    std::lock_guard lock(m_clipFilesMutex);
    dvrDevice_httpServer* const host = server();
    // Without a server there is nothing to release, but the names are forgotten all the same, so a
    // second call finds an empty list.
    for (dvr::UString const& name : m_clipFiles)
        if (host != nullptr)
            host->releaseCacheFile(name);
    m_clipFiles.clear();
}

// Sorts notices by their sender: the entity manager for the errors flag, the RTSP server for its
// sessions, and clip tasks for finished exports. The base class sees each notice first.
void WebView::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    WebPage::receiveNotify(notifier, flag, data);
    if (notifier == m_entityManager &&
        (flag == DVR_NOTIFY_CHILD_ADDED || flag == DVR_NOTIFY_CHILD_REMOVED || flag == DVR_NOTIFY_PROPERTY_UPDATED)) {
        // A change of another property than "resolved" leaves the errors flag as it is.
        auto const* const property = dynamic_cast<dvrProperty<bool> const*>(data);
        // Only a true-or-false property with another path is ignored. Added and removed children,
        // whose data is no such property, leave property null and lead to a new count.
        std::string const path = property != nullptr ? property->getPath().getPathText().getUTF8() : std::string();
        if (property != nullptr && !path.ends_with("resolved"))
            return;
        // Recomputed on the page thread, under the page's login, which decides what it may see.
        call(this, [this] {
            // The flag is brought up to date even before the page is ready; only the message to
            // the browser waits for that.
            updateUnresolvedErrorsState();
            if (m_ready && m_player)
                sendState();
        });
        return;
    }
    if (notifier != nullptr && notifier == m_rtspServer &&
        (flag == DVR_NOTIFY_ITEM_ADDED || flag == DVR_NOTIFY_ITEM_REMOVED)) {
        // The server's notices are handled on the thread that sends them, which is why the stream
        // list has a lock of its own.
        if (auto* const rtsp = dynamic_cast<DynamicRTSPServer*>(notifier))
            followRtspSession(*rtsp, flag, data);
        return;
    }
    auto* const task = dynamic_cast<dvr::MultiClipTask*>(notifier);
    if (task == nullptr)
        return;
    if (flag == DVR_NOTIFY_TASK_DONE)
        clipFinished(*task);
}

void WebView::ptz(Json::Value const& arg)
{
    if (!arg.isObject())
        return;
    std::string const camera = dvr::memberText(arg, "camera").getUTF8();
    // Each value is one parameter of its own: a camera text that would split is refused. The camera's
    // dome handling checks only the right to steer; a camera the page's login may not see is not
    // steered either.
    if (!isSingleParameter(camera) || !dvr::loginHasCamRights(dvr::UString::fromUTF8(camera)))
        return;
    dvrCommand command(dvr::US("dome"));
    // The parameter order is fixed: the camera, the word "ptz", then x, y and z as whole numbers.
    command << dvr::UString::fromUTF8(camera) << dvr::US("ptz") << dvr::toInt(arg["x"]) << dvr::toInt(arg["y"])
            << dvr::toInt(arg["z"]);
    runCommand(command);
}

void WebView::publishView()
{
    RTSPServerDevice* const rtsp = findRtspServerDevice();
    if (rtsp == nullptr)
        return;
    // Registered under the page's number as decimal text, so page 12 publishes as "12".
    // withdrawView() must build the same text to find it again.
    rtsp->registerView(m_player->view(), dvr::UString::fromASCII(std::to_string(m_id)));
    m_published = true;
    // The view stays registered even when no server is running; in that case no sessions are
    // followed and m_rtspPort is left as it was.
    if (DynamicRTSPServer* const running = rtsp->server()) {
        running->addObserver(this, DVR_NOTIFY_ITEM_ADDED);
        running->addObserver(this, DVR_NOTIFY_ITEM_REMOVED);
        m_rtspServer = running;
        m_rtspPort = rtsp->port();
    }
}

void WebView::withdrawView()
{
    // Makes the call repeatable, and harmless for a page that never published. The flag is cleared
    // even if the server device has gone meanwhile.
    if (!m_published)
        return;
    if (RTSPServerDevice* const rtsp = findRtspServerDevice())
        rtsp->deregisterView(dvr::UString::fromASCII(std::to_string(m_id)));
    m_published = false;
}

void WebView::followRtspSession(DynamicRTSPServer& rtsp, dvrNotifyFlag flag, dvrNotifyData* data)
{
    auto const* const session = dynamic_cast<ClientSessionRTSP::SessionIdNotify const*>(data);
    if (session == nullptr)
        return;
    // Taken before the stream is looked up and shared with runRtspCommands(), so a stream cannot
    // leave the list while a command is using it.
    std::lock_guard lock(m_rtspMutex);
    VideoViewMediaSubsession* const stream = rtsp.videoSubsession(session->sessionId);
    if (stream == nullptr)
        return;
    if (flag == DVR_NOTIFY_ITEM_ADDED) {
        // The server reports the sessions of other views too; only streams that show this page's
        // view are kept.
        if (stream->view() == view())
            m_rtspStreams.push_back(stream);
    } else {
        // No check of the view is needed here: erasing a pointer that is not in the list does
        // nothing.
        std::erase(m_rtspStreams, stream);
    }
}

bool WebView::runRtspCommands(Json::Value const& commands)
{
    if (!commands.isArray())
        return false;
    std::lock_guard lock(m_rtspMutex);
    // Commands run in order, and the first one naming an unknown stream ends the run with false;
    // those before it stay done. Disabling a known stream and then naming an unknown one returns
    // false with the first stream disabled.
    for (Json::Value const& command : commands) {
        std::string const stream = dvr::memberText(command, "stream").getUTF8();
        auto const found = std::find_if(m_rtspStreams.begin(), m_rtspStreams.end(),
                                        [&](VideoViewMediaSubsession* s) { return s->streamId() == stream; });
        if (found == m_rtspStreams.end())
            return false;
        dvr::UString const what = dvr::memberText(command, "command");
        // Any other command word does nothing and still counts as success, since only the stream
        // is checked.
        if (what == dvr::US("disable"))
            (*found)->disable();
        else if (what == dvr::US("switch"))
            (*found)->setCamera(dvr::memberText(command, "camera"));
    }
    return true;
}

void WebView::sendReports()
{
    if (g_core == nullptr)
        return;
    dvrSharedObject<dvrView::CameraList const> const shown = m_player->view()->getCameras();
    for (dvrView::Camera const& viewer : *shown) {
        if (!viewer)
            continue;
        // Looked up by the ID the viewer records under, because the audio, the settings and the
        // status come from the live camera and not from the playback camera.
        dvrSharedObject<dvrCamera> const camera =
            g_core->devices().findCamera(viewer->getRecordDeviceID(), viewer->getRecordChannel());
        if (!camera)
            continue;
        dvr::UString const name = camera->getName();
        // An empty list of active cameras means no restriction, so all shown cameras are reported.
        if (!m_activeCameras.empty() &&
            std::find(m_activeCameras.begin(), m_activeCameras.end(), name) == m_activeCameras.end())
            continue;
        // Audio needs both the page's wish and the camera's own setting.
        if (m_showAudio && camera->getSettingSet()->getI(dvr::US("setupaudio")) != 0) {
            std::string spectrum;
            // Only the first part of each pair is sent. Values of 1 and 2.5 build
            // "1.000000,2.500000,", and the last comma is taken off below.
            for (auto const& [value, bin] : camera->audio().getAudioSpectrum()) {
                static_cast<void>(bin);
                char text[64];
                std::snprintf(text, sizeof text, "%f,", double(value));
                spectrum += text;
            }
            // A camera without a spectrum sends no audio message. The test also guards pop_back(),
            // which must not be called on empty text.
            if (!spectrum.empty()) {
                spectrum.pop_back();
                Json::Value audio(Json::objectValue);
                audio["spectrum"] = spectrum;
                audio["low"] = camera->getSettingSet()->getI(dvr::US("audio_lowfreq"));
                audio["high"] = camera->getSettingSet()->getI(dvr::US("audio_highfreq"));
                audio["sensitivity"] = camera->getSettingSet()->getI(dvr::US("audio_sens"));
                Json::Value message(Json::objectValue);
                message["type"] = "audiospectrum";
                message["camera"] = name.getUTF8();
                message["audio"] = audio;
                send(message);
            }
        }
        // Independent of the audio part, so one camera can send two messages in one pass.
        if (m_showStatus) {
            Json::Value message(Json::objectValue);
            message["type"] = "status";
            message["camera"] = name.getUTF8();
            message["status"] = WindowCameraPanel::statusMessage(camera).getUTF8();
            send(message);
        }
    }
}

void WebView::logRecordSession(std::optional<RecordSession> session)
{
    // Having no record is the normal case, so a caller can pass on the answer of
    // followRecordSession() or takeRecordSession() without testing it.
    if (!session)
        return;
    // The task runs under the login of this (the page's) thread, so the page's user is logged.
    dvrCore::scheduleOrRun(new RecordLogTask(*session, dvr::SourceWeb));
}

void WebView::observeErrors()
{
    {
        dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
        if (dvrEntityManager* const manager = dvr::getEntityManager()) {
            for (dvrNotifyFlag const flag :
                 {DVR_NOTIFY_CHILD_ADDED, DVR_NOTIFY_CHILD_REMOVED, DVR_NOTIFY_PROPERTY_UPDATED})
                manager->addObserver(this, flag);
            // receiveNotify() compares senders with this pointer to recognise the manager's
            // notices.
            m_entityManager = manager;
        }
    }
    // Run after the observers are in place, so an error that appears while they are being added is
    // still counted. It stands outside the block above because it takes the same lock itself.
    updateUnresolvedErrorsState();
}

void WebView::updateUnresolvedErrorsState()
{
    // Without the right to view system errors the flag is false whatever errors exist, so the page
    // does not learn of them.
    if (g_core == nullptr || !g_core->hasRights(dvr::US("c_viewsystemerrors"))) {
        m_errors = false;
        return;
    }
    bool found = false;
    {
        dvrReadOnlyMutexLocker const lock(g_entityManagerMutex);
        if (dvrEntityManager* const manager = dvr::getEntityManager()) {
            auto const errors = manager->errors.getElements();
            for (auto const& [id, error] : *errors) {
                static_cast<void>(id);
                // An error counts when the current login has some permission on it and it is not
                // resolved. One is enough, so the search stops there.
                if (error && error->permissions() != 0 && !error->resolved.getValue()) {
                    found = true;
                    break;
                }
            }
        }
    }
    // Written once with the final answer, so the flag does not drop to false for a moment while
    // the errors are being searched.
    m_errors = found;
}
