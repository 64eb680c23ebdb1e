// The camera search task.
#include "camerasearch/camera_search_task.h"

#include "camerasearch/lan_camera_searchers.h"

#include <utility>

CameraSearchTask::CameraSearchTask(int protocols, dvr::UString const& interfaceAddress)
    : dvr::Task(0), m_interfaceAddress(interfaceAddress)
{
    if ((protocols & Upnp) != 0)
        m_searchers.push_back(new dvrCameraSearcher_upnp());
    if ((protocols & Onvif) != 0)
        m_searchers.push_back(new dvrCameraSearcher_onvif());
    for (dvrCameraSearcher* searcher : m_searchers)
        searcher->addObserver(this, DVR_NOTIFY_CAMERA_SEARCH);
}

CameraSearchTask::CameraSearchTask(std::vector<dvrCameraSearcher*> searchers, dvr::UString const& interfaceAddress)
    : dvr::Task(0), m_searchers(std::move(searchers)), m_interfaceAddress(interfaceAddress)
{
    for (dvrCameraSearcher* searcher : m_searchers)
        searcher->addObserver(this, DVR_NOTIFY_CAMERA_SEARCH);
}

CameraSearchTask::~CameraSearchTask()
{
    detachNotifiers();
    abort();
    cleanSearchers();
}

void CameraSearchTask::execute()
{
    for (dvrCameraSearcher* searcher : m_searchers)
        static_cast<void>(searcher->findCameras(results, m_interfaceAddress));
}

void CameraSearchTask::abort()
{
    for (dvrCameraSearcher* searcher : m_searchers)
        searcher->abort();
}

void CameraSearchTask::receiveNotify(dvrNotifier*, dvrNotifyFlag flag, dvrNotifyData* data)
{
    if (flag == DVR_NOTIFY_CAMERA_SEARCH)
        notify(DVR_NOTIFY_CAMERA_SEARCH, data);
}

void CameraSearchTask::cleanSearchers()
{
    while (!m_searchers.empty()) {
        delete m_searchers.back();
        m_searchers.pop_back();
    }
}
