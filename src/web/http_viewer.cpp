// HTTP picture sessions and their registry.
#include "web/http_viewer.h"

#include "cameras/playback_camera.h"
#include "devices/camera.h"
#include "devices/camera_viewers.h"
#include "devices/device_services.h"
#include "objects/core_services.h"
#include "playback/view.h"
#include "runtime/thread_name.h"

#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <map>

namespace {

std::mutex httpViewMutex;
// The registry: session id to session, guarded by httpViewMutex.
std::map<unsigned long, std::shared_ptr<dvr::HTTPViewer>>& httpViews()
{
    static std::map<unsigned long, std::shared_ptr<dvr::HTTPViewer>> views;
    return views;
}

std::int64_t nowSeconds()
{
    return dvrTime::now().secs();
}

// The core's camera recorded under a playback camera's record id; empty when it no longer exists.
dvrSharedObject<dvrCamera> recordedCamera(dvrViewCamera const& shown)
{
    for (dvrSharedObject<dvrObject> const& object : dvr::deviceServices().objects()) {
        dvrSharedObject<dvrCamera> camera = object.dynamicCast<dvrCamera>();
        if (camera && !dynamic_cast<dvrCamera_viewer const*>(camera.operator->()) &&
            camera->getDeviceID() == shown.getRecordDeviceID() && camera->getChannel() == shown.getRecordChannel())
            return camera;
    }
    return {};
}

bool wanted(std::vector<dvr::UString> const& names, dvrCamera const& camera)
{
    return names.empty() || std::find(names.begin(), names.end(), camera.getName()) != names.end();
}

bool wanted(std::list<int> const& ids, dvrCamera const& camera)
{
    return ids.empty() || std::find(ids.begin(), ids.end(), camera.getDeviceID()) != ids.end();
}

} // namespace

namespace dvr {

std::shared_ptr<HTTPViewer> HTTPViewer::getHTTPViewerBySID(int sid, std::int64_t uid, bool create)
{
    if (sid <= 0)
        return {};
    std::lock_guard<std::mutex> const lock(httpViewMutex);
    auto& views = httpViews();
    auto const found = views.find(static_cast<unsigned long>(sid));
    if (found != views.end()) {
        if (found->second->m_ownerId != uid) {
            wxLogWarning(_("[HTTP] Can't get viewer (invalid UID)"));
            return {};
        }
        found->second->m_lastAccess = nowSeconds();
        return found->second;
    }
    if (!create)
        return {};
    auto made = std::make_shared<HTTPViewer>();
    made->m_ownerId = uid;
    made->m_lastAccess = nowSeconds();
    views.emplace(static_cast<unsigned long>(sid), made);
    return made;
}

void HTTPViewer::cleanHTTPViewContainer()
{
    std::vector<std::shared_ptr<HTTPViewer>> gone;
    {
        std::lock_guard<std::mutex> const lock(httpViewMutex);
        auto& views = httpViews();
        std::int64_t const now = nowSeconds();
        for (auto it = views.begin(); it != views.end();) {
            if (now - it->second->m_lastAccess > s_idleSeconds) {
                gone.push_back(std::move(it->second));
                it = views.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Destroyed (their threads joined) outside the registry's lock.
    gone.clear();
}

void HTTPViewer::emptyHTTPViewContainer()
{
    std::map<unsigned long, std::shared_ptr<HTTPViewer>> gone;
    {
        std::lock_guard<std::mutex> const lock(httpViewMutex);
        gone.swap(httpViews());
    }
}

HTTPViewer::HTTPViewer() : m_lastTick(dvrTime::now()), m_view(new dvrView)
{
    setCameras(std::vector<UString>());
    m_view->setFps(25);
}

HTTPViewer::~HTTPViewer()
{
    {
        std::lock_guard<std::mutex> const lock(m_threadLock);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    detachNotifiers();
    m_requests.clear();
    m_view->removeCameras();
}

bool HTTPViewer::start()
{
    if (m_thread.joinable())
        return true;
    try {
        m_thread = std::thread([this] { run(); });
    } catch (std::system_error const&) {
        return false;
    }
    return true;
}

void HTTPViewer::setInterval(int milliseconds)
{
    if (milliseconds > 300)
        m_interval.store(milliseconds);
}

void HTTPViewer::receiveNotify(dvrNotifier*, dvrNotifyFlag) {}

void HTTPViewer::run()
{
    SetThreadName("virtual void* dvr::HTTPViewer::Entry()");
    std::unique_lock<std::mutex> lock(m_threadLock);
    while (!m_stopping) {
        dvrTime const now = dvrTime::now();
        if ((now - m_lastTick).toMilliSeconds() > m_interval.load()) {
            m_lastTick = now;
            lock.unlock();
            notify(DVR_NOTIFY_CHANGED);
            lock.lock();
            continue;
        }
        m_wake.wait_for(lock, std::chrono::milliseconds(300), [this] { return m_stopping; });
    }
}

template <typename Wanted> void HTTPViewer::chooseCameras(Wanted const& wantedList)
{
    m_requests.clear();
    m_view->removeCameras();
    for (dvrSharedObject<dvrObject> const& object : deviceServices().objects()) {
        dvrSharedObject<dvrCamera> const camera = object.dynamicCast<dvrCamera>();
        if (!camera || dynamic_cast<dvrCamera_viewer const*>(camera.operator->()) != nullptr)
            continue;
        if (!camera->enabled() || !loginHasCamRights(camera->getName()) || !wanted(wantedList, *camera))
            continue;
        // The playback camera initialises itself as it is built.
        dvrSharedObject<dvrCamera_viewer> const shown(
            new dvrCamera_viewer(camera->getRecordSource(), dvrCameraID(camera->getDeviceID(), camera->getChannel()),
                                 dvrCameraID(camera->getRecordDeviceID(), camera->getRecordChannel())));
        m_view->addCamera(shown);
        m_requests.push_back(shown->viewers().requestFocus());
        m_requests.push_back(shown->viewers().requestResolution(800, 600));
    }
}

void HTTPViewer::setCameras(std::vector<UString> const& names)
{
    chooseCameras(names);
}

void HTTPViewer::setCameras(std::list<int> const& deviceIds)
{
    chooseCameras(deviceIds);
}

std::list<int> HTTPViewer::getCameraIds() const
{
    std::list<int> ids;
    if (auto const shown = m_view->getCameras())
        for (dvrView::Camera const& camera : *shown)
            if (dvrSharedObject<dvrCamera> const recorded = camera ? recordedCamera(*camera) : dvrSharedObject<dvrCamera>())
                ids.push_back(recorded->getDeviceID());
    return ids;
}

bool HTTPViewer::getCameraImage(UString const& name, dvrImage& image) const
{
    auto const shown = m_view->getCameras();
    if (!shown)
        return false;
    for (dvrView::Camera const& camera : *shown) {
        dvrSharedObject<dvrCamera> const recorded = camera ? recordedCamera(*camera) : dvrSharedObject<dvrCamera>();
        if (!recorded || recorded->getName() != name)
            continue;
        if (auto const* playback = dynamic_cast<dvrCamera const*>(camera.operator->()))
            image = playback->getImage();
        return true;
    }
    return false;
}

std::list<HTTPViewer::CameraImage> HTTPViewer::getCameraImages() const
{
    std::list<CameraImage> images;
    if (auto const shown = m_view->getCameras()) {
        for (dvrView::Camera const& camera : *shown) {
            dvrSharedObject<dvrCamera> const recorded = camera ? recordedCamera(*camera) : dvrSharedObject<dvrCamera>();
            auto const* playback = dynamic_cast<dvrCamera const*>(camera.operator->());
            if (recorded && playback != nullptr)
                images.push_back({recorded->getName(), playback->getImage()});
        }
    }
    return images;
}

void HTTPViewer::play()
{
    m_view->setPlaybackState(1);
}

void HTTPViewer::live()
{
    m_view->setPlaybackState(1);
    m_view->seekTo(dvrTime::now());
}

void HTTPViewer::stop()
{
    m_view->setPlaybackState(0);
    m_view->seekNext(-1);
}

void HTTPViewer::seekTo(int seconds)
{
    m_view->seekTo(dvrTime(seconds, 0));
    m_view->setPlaybackState(1);
}

void HTTPViewer::seekNext()
{
    m_view->seekNext(1);
}

void HTTPViewer::stepForward()
{
    m_view->setPlaybackState(0);
    m_view->seekNext(1);
}

void HTTPViewer::stepBackward()
{
    m_view->setPlaybackState(0);
    m_view->seekNext(-1);
}

} // namespace dvr
