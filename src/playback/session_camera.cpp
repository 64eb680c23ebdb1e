// The session camera: binding the camera its id names and answering its ids and record source.
#include "playback/session_camera.h"

#include "objects/entity_id.h"
#include "objects/property.h"
#include "playback/session_camera_services.h"
#include "runtime/notify_flag.h"

#include <cstdint>
#include <limits>
#include <string>

// Binds a session's camera entity to the camera object that its path's name and host mean, and
// answers ids and record source from that binding. updateSource does the lookup without m_lock,
// then swaps the pointer and its destruction observer under it; receiveNotify clears the pointer
// when the bound camera announces its end. The four id getters go through answer, which tries to
// bind first and falls back to the number in the name, while getCameraName and getRecordSource
// just read the binding.
dvrSessionCamera::dvrSessionCamera(dvrEntityPath const& path, bool initialized) : dvrEntity(path, initialized)
{
    updateSource();
}

dvrSessionCamera::~dvrSessionCamera()
{
    notify(DVR_NOTIFY_DESTROYED);
    detachObservers();
    detachNotifiers();
}

void dvrSessionCamera::updateSource()
{
    dvr::SessionCameraServices& services = dvr::service<dvr::SessionCameraServices>();
    dvr::UString const& name = getPath().getName();
    dvr::UString const& host = getPath().getHost();
    dvr::UString deviceName;
    int serial = 0;
    // A host part that is not a number, or names no linked recorder, still finds a camera by name.
    if (host != dvrEntityId::getLocalHostId() && dvr::property_text::read(host, serial))
        if (std::optional<dvr::UString> const device = services.clientDeviceBySerialNumber(serial, name))
            deviceName = *device;
    dvrNotifier* const found = services.findCamera(name, deviceName);
    {
        dvrMutexLocker lock(m_lock);
        // An unchanged result returns before the observer calls, so a repeated lookup neither
        // registers again nor notifies.
        if (found == m_camera)
            return;
        if (m_camera != nullptr)
            m_camera->removeObserver(this, DVR_NOTIFY_DESTROYED);
        if (found != nullptr)
            found->addObserver(this, DVR_NOTIFY_DESTROYED);
        m_camera = found;
    }
    // Sent once the lock's scope has closed, so an observer may ask this camera for its ids from
    // within the notice.
    notify(DVR_NOTIFY_VIEW_CAMERAS);
}

void dvrSessionCamera::checkCamera()
{
    bool bound = false;
    {
        dvrReadOnlyMutexLocker lock(m_lock);
        bound = m_camera != nullptr;
    }
    if (!bound)
        updateSource();
}

dvr::UString dvrSessionCamera::getCameraName() const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    return m_camera != nullptr ? dvr::service<dvr::SessionCameraServices>().cameraName(m_camera) : dvr::UString();
}

dvrRecordSource dvrSessionCamera::getRecordSource() const
{
    dvrReadOnlyMutexLocker lock(m_lock);
    if (m_camera == nullptr)
        return dvrRecordSource();
    return dvr::service<dvr::SessionCameraServices>().describe(m_camera).source;
}

std::pair<int, int> dvrSessionCamera::numberName() const
{
    std::string const text = getPath().getName().getUTF8();
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return {-1, -1};
    // Digits only: the value is at most 2^63 - 1, or the name is no number.
    std::uint64_t value = 0;
    for (char const digit : text) {
        auto const d = static_cast<std::uint64_t>(digit - '0');
        // Tests before multiplying, so value cannot overflow: at 922337203685477580 a further 7
        // still passes and gives 2^63 - 1, while an 8 lowers the bound to 922337203685477579 and
        // the name is refused.
        if (value > (static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) - d) / 10)
            return {-1, -1};
        value = value * 10 + d;
    }
    // For example "4294967298" is 2^32 + 2 and gives device 1, channel 2; a short name such as "7"
    // gives device 0, channel 7.
    return {static_cast<int>(static_cast<std::int32_t>(value >> 32)),
            static_cast<int>(static_cast<std::int32_t>(static_cast<std::uint32_t>(value)))};
}

int dvrSessionCamera::answer(int dvr::SessionCameraServices::CameraFacts::*field, bool device)
{
    checkCamera();
    {
        dvrReadOnlyMutexLocker lock(m_lock);
        // The lock stays held across describe, so a destruction notice has to wait in
        // receiveNotify until the facts are read.
        if (m_camera != nullptr)
            return dvr::service<dvr::SessionCameraServices>().describe(m_camera).*field;
    }
    std::pair<int, int> const ids = numberName();
    return device ? ids.first : ids.second;
}

int dvrSessionCamera::getChannel()
{
    return answer(&dvr::SessionCameraServices::CameraFacts::channel, false);
}

int dvrSessionCamera::getDeviceID()
{
    return answer(&dvr::SessionCameraServices::CameraFacts::deviceId, true);
}

int dvrSessionCamera::getRecordChannel()
{
    return answer(&dvr::SessionCameraServices::CameraFacts::recordChannel, false);
}

int dvrSessionCamera::getRecordDeviceID()
{
    return answer(&dvr::SessionCameraServices::CameraFacts::recordDeviceId, true);
}

void dvrSessionCamera::receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data)
{
    dvrEntity::receiveNotify(notifier, flag, data);
    if (flag != DVR_NOTIFY_DESTROYED || notifier == nullptr)
        return;
    dvrMutexLocker lock(m_lock);
    // The comparison keeps a late notice from a camera bound earlier from clearing the present
    // binding.
    if (notifier == m_camera)
        m_camera = nullptr;
}
