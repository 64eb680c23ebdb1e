// The camera base class: its common settings, channel, capture record, user recording and dome
// command gate.
#include "devices/camera.h"

#include "devices/device.h"
#include "objects/core_services.h"
#include "objects/setting_set.h"
#include "tools/command.h"

#include <algorithm>

dvrCamera::dvrCamera(dvrCore* core, dvrDevice* device) : dvrObject(core), m_device(device)
{
    dvrSettingSet& settings = *getSettingSet();
    settings.setType(dvr::US("camera"));
    settings.add(dvr::US("number"), dvr::US("Camera number"), dvr::UString(), {DVR_NUMBER, DVR_VALUE_INT});
    settings.add(dvr::US("host"), dvr::US("Address"), dvr::UString(), {DVR_TEXT, DVR_VALUE_STRING},
                 DVR_SETTING_HOST);
    settings.addHidden(dvr::US("user_recording"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    settings.addHidden(dvr::US("visualtextevent"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
    settings.addHidden(dvr::US("visualtexteventtime"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    settings.addHidden(dvr::US("visualtexteventhilight"), DVR_VALUE_INT, DVR_SETTING_NOSAVE);
    settings.addHidden(dvr::US("visualtexteventcoords"), DVR_VALUE_STRING, DVR_SETTING_NOSAVE);
}

dvrDevice* dvrCamera::getDevice()
{
    return m_device != nullptr ? m_device : dynamic_cast<dvrDevice*>(this);
}

dvrDevice const* dvrCamera::getDevice() const
{
    return m_device != nullptr ? m_device : dynamic_cast<dvrDevice const*>(this);
}

bool dvrCamera::selectChannel(int channel)
{
    m_channel = channel;
    std::lock_guard<std::mutex> const locker(m_lock);
    m_record.input = channel;
    return true;
}

int dvrCamera::getDeviceID() const
{
    if (m_device != nullptr)
        return m_device->getID();
    std::lock_guard<std::mutex> const locker(m_lock);
    return m_record.device;
}

int dvrCamera::getChannel() const
{
    return m_channel.load();
}

dvrCamera::CaptureRecord dvrCamera::getSettings() const
{
    std::lock_guard<std::mutex> const locker(m_lock);
    return m_record;
}

void dvrCamera::setIdentityDevice(int device)
{
    std::lock_guard<std::mutex> const locker(m_lock);
    m_record.device = device;
}

void dvrCamera::startUserRecord(int seconds)
{
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        dvrTime const end = dvrTime::now() + dvrTime::convertMillis(std::int64_t{seconds} * 1000);
        m_userRecordEnd = m_userRecording ? std::max(m_userRecordEnd, end) : end;
        m_userRecording = true;
    }
    getSettingSet()->setIn(dvr::US("user_recording"), 1);
}

void dvrCamera::stopUserRecord()
{
    {
        std::lock_guard<std::mutex> const locker(m_lock);
        m_userRecording = false;
    }
    getSettingSet()->setIn(dvr::US("user_recording"), 0);
}

bool dvrCamera::getUserRecordEnd(dvrTime& end) const
{
    std::lock_guard<std::mutex> const locker(m_lock);
    if (m_userRecording)
        end = m_userRecordEnd;
    return m_userRecording;
}

bool dvrCamera::handleDomeCommand(dvrCommand const& command)
{
    std::string const word = command.param[1].getUTF8();
    bool const preset = word.find("preset") != std::string::npos || word.find("patrol") != std::string::npos;
    return dvr::loginHasRights(preset ? dvr::US("c_preset") : dvr::US("c_ptz"));
}
