// IVinterVIEW_AlarmMakeClient: the device "interviewclient", which reports camera motion, the loss and
// return of a camera's video and every camera event to an outside alarm service as SOAP requests.
#pragma once

#include "devices/device.h"
#include "runtime/shared_object.h"
#include "runtime/signal.h"
#include "text/ustring.h"
#include "tools/time.h"

#include <cstdint>
#include <map>
#include <mutex>

class dvrCamera;

namespace dvr {
class Event;
}

// The label with trailing ASCII white space removed and " *", the mark of a field that must be
// filled; an empty label stays empty.
dvr::UString mandatoryField(dvr::UString const& label);

// The request body of one report: the SOAP 1.1 envelope with one "interVIEW_AlarmMake" element of
// five fields, on one line indented with tabs. The values go in as text (the XML markup characters
// escaped), so no value can end its element or add one.
dvr::UString interVIEWAlarmMakeMessage(dvr::UString const& auth, dvr::UString const& chip, dvr::UString const& zone,
                                       dvr::UString const& type, dvr::UString const& comment);

// Watches while its "url" is not empty: the "motion_detected" changes of every camera (each camera
// reported at most once per "minmotioneventinterval" s, both changes counting), the "resolved"
// changes of the system errors "videolost_<camera>" (a first raise changes nothing and reports
// nothing), and every event posted for a camera; each becomes one HTTP POST to the URL, run as a
// task of the core's scheduler whose answer is not read. Nothing is reported while "ivauth" or
// "ivchip" is empty. The authentication code is a credential: held scrambled like "password", and
// unscrambled only while a body is built.
//
// Owned by the device container. Notifications and events arrive on the threads that raise them
// (capture threads, the settings thread, whoever raises or resolves an error or posts an event);
// m_stateLock guards the URL, the motion table and the interval and is never held while notifying,
// sending or watching starts or stops; m_watchLock orders the starts and stops of watching and is
// taken before the entity manager's mutex. Once the destructor has begun, nothing more is reported.
class IVinterVIEW_AlarmMakeClient : public dvrDevice {
public:
    static constexpr char typeKey[] = "interviewclient";

    IVinterVIEW_AlarmMakeClient();
    // Stops watching everything, waiting for a report being built on another thread.
    ~IVinterVIEW_AlarmMakeClient() override;

    // Capture does not touch the watching state.
    bool startCapture() override { return true; }
    void stopCapture() override {}
    dvr::UString getType() const override { return dvr::UString::fromASCII(typeKey); }
    int numCameraInputs() const override { return 0; }

    using dvrObserver::receiveNotify;
    void receiveNotify(dvrNotifier* notifier, dvrNotifyFlag flag, dvrNotifyData* data) override;

    // "ivauth" and "ivchip" are both set.
    bool areMandatoryOptionsSet() const;
    // The camera's object name when "cameranameincomment" is on, else (and without a camera) empty.
    dvr::UString commentFieldValue(dvrCamera const* camera) const;
    // The camera's number in decimal; empty without a camera.
    dvr::UString zoneFieldValue(dvrCamera const* camera) const;
    // The body with the current authentication code (unscrambled) and recorder ID.
    dvr::UString message(dvr::UString const& zone, dvr::UString const& type, dvr::UString const& comment) const;
    // ivType "0".
    dvr::UString motionAlarmMessage(dvrCamera const* camera) const;
    // ivType "ConnectionFailed" when failed, else "ConnectionRecovered".
    dvr::UString connectionLostMessage(dvrCamera const* camera, bool failed) const;
    // ivType "Notification".
    dvr::UString notificationMessage(dvrCamera const* camera) const;

private:
    // Queues one POST of the body to the current URL on the core's scheduler; dropped when the
    // scheduler refuses it or there is none.
    void send(dvr::UString const& body);
    // Starts watching on the change from an empty URL to another, stops on the change back.
    void setUrl(dvr::UString const& url);
    void startEventMonitoring();
    void endEventMonitoring();
    void onEvent(dvrSharedObject<dvr::Event const> const& event);

    void cameraSettingChanged(dvrCamera& camera, dvr::UString const& setting);
    void ownSettingChanged(dvr::UString const& setting, dvr::UString const& text, int value);
    void cameraAdded(dvrNotifyData* data);
    void errorAdded(dvrNotifier* notifier, dvrNotifyData* data);
    void errorResolvedChanged(dvrNotifyData* data);
    void observeVideoLostErrors();

    mutable std::mutex m_stateLock;
    dvr::UString m_url;                                // guarded by m_stateLock
    std::map<dvrCamera const*, dvrTime> m_motionTable; // guarded by m_stateLock; time of the last report
    std::int32_t m_minMotionInterval = 1;              // guarded by m_stateLock; s
    bool m_ending = false;                             // guarded by m_stateLock; the destructor began

    std::mutex m_watchLock;
    dvr::MemberSlot<IVinterVIEW_AlarmMakeClient, dvrSharedObject<dvr::Event const> const&> m_eventSlot{
        this, &IVinterVIEW_AlarmMakeClient::onEvent};
};
